/*
 * Bridges state.codeScratch to codeValue; each call overwrites state.decodedValue.
 */
#include "postal/code.h"

#include "app/form_state.h"

namespace havrel {

void decodeCode() {
    state.decodedValue = codeValue(reinterpret_cast<const std::uint8_t*>(state.codeScratch.data()));
}

}  // namespace havrel
