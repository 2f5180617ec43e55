// Lower case by the Unicode rules on top of a system's simple one-to-one case tables, which the
// platform services supply; the two mappings such tables cannot express are added here.
#pragma once

#include <string>
#include <string_view>

namespace weft::detail {

struct SimpleCaseMapping {
  char32_t (*to_lower)(char32_t code_point);
  char32_t (*to_upper)(char32_t code_point);
};

// Every character in lower case, the same in every locale; bytes that are not valid UTF-8 are
// copied unchanged.
std::string lowercase_by_unicode_rules(std::string_view text, const SimpleCaseMapping& mapping);

}  // namespace weft::detail
