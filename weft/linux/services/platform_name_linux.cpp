/*
 * Gives the fixed platform name "linux" to the app.
 */
#include "weft/app.h"

namespace weft {

std::string_view platform_name() { return "linux"; }

}  // namespace weft
