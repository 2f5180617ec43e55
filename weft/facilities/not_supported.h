// The one wording of what a facility cannot do on the running system.
#pragma once

#include <string>
#include <string_view>

#include "weft/platform_services.h"
#include "weft/result.h"

namespace weft::facilities {

// "<what> is not supported on Linux" (or Windows; "on this platform" elsewhere).
inline Error not_supported(const PlatformServices& services, std::string_view what) {
  const std::string_view platform = services.platform_name();
  const std::string where = platform == "linux" ? "Linux" : platform == "windows" ? "Windows" : "this platform";
  return make_error(std::string(what) + " is not supported on " + where);
}

}  // namespace weft::facilities
