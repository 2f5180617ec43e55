// Which event names the shell accepts.
#pragma once

#include <string_view>

#include "weft/platform_services.h"

namespace weft::detail {

// Every character a Unicode letter or digit or one of "-", "/", ":" and "_"; the empty name
// passes. Text that is not UTF-8 fails.
// Beyond ASCII, letters and digits are what the platform's Unicode tables say.
bool is_valid_event_name(std::string_view name, const PlatformServices& services);

}  // namespace weft::detail
