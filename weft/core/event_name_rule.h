// Which event names the shell accepts.
#pragma once

#include <string_view>

namespace weft::detail {

// Every character a Unicode letter or digit or one of "-", "/", ":" and "_"; the empty name
// passes. Text that is not UTF-8 fails.
bool is_valid_event_name(std::string_view name);

// A Unicode letter or digit (alphabetic or numeric), independent of the user's locale.
bool is_unicode_alphanumeric(char32_t code_point);

}  // namespace weft::detail
