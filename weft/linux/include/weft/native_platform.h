// The platform this build is for (the folder CMake chose): its display backend and services.
#pragma once

#include "weft/platform.h"

namespace weft {

Platform native_platform();

}  // namespace weft
