// The platform services of the platform this build is for (the folder CMake chose).
#pragma once

#include <memory>

#include "weft/platform_services.h"

namespace weft {

std::shared_ptr<const PlatformServices> native_services();

}  // namespace weft
