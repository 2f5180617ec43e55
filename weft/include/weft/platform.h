// What an application is built on: the display backend and the platform services. Each platform
// folder offers its pair as `native_platform()` (weft/native_platform.h, chosen in CMake); tests
// build on the headless backend instead.
#pragma once

#include <functional>
#include <memory>

#include "weft/platform_services.h"

namespace weft {

namespace detail {
class Backend;
}  // namespace detail

struct Platform {
  std::function<std::unique_ptr<detail::Backend>()> make_backend;
  std::shared_ptr<const PlatformServices> services;
};

}  // namespace weft
