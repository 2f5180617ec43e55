// The platform of the unit tests: the headless backend with this machine's services.
#pragma once

#include "weft/native_services.h"
#include "weft/testing/headless.h"

namespace test_support {

inline weft::Platform test_platform() { return weft::testing::headless_platform(weft::native_services()); }

inline const weft::PlatformServices& services() { return *weft::native_services(); }

}  // namespace test_support
