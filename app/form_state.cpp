#include "app/form_state.h"

namespace havrel {

FormState state;

}  // namespace havrel
