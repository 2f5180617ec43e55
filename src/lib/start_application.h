#pragma once

#include "weft/platform.h"

namespace tessivar {

// Assembles the application on the shell and the given platform and runs its event loop; never
// returns.
[[noreturn]] void start_application(weft::Platform platform);

}  // namespace tessivar
