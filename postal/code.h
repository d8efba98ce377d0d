// The form's side of the number code: decodeCode works on the state record's
// scratch bytes. The code itself and the file layout are in data_format.h.
#pragma once

#include "postal/data_format.h"

namespace havrel {

// Decodes the first three bytes of state.codeScratch into state.decodedValue,
// by the rule of codeValue.
void decodeCode();

}  // namespace havrel
