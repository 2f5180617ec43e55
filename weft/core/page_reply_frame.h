// The JSON frame of a page reply around its value or its error text:
// {"ok":true,"value":<value>} and {"ok":false,"error":<text>}.
#pragma once

#include <string_view>

namespace weft::detail {

inline constexpr std::string_view value_reply_head = R"({"ok":true,"value":)";
inline constexpr std::string_view error_reply_head = R"({"ok":false,"error":)";
inline constexpr char reply_tail = '}';

}  // namespace weft::detail
