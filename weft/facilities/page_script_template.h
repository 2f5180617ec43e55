// Facility page scripts with a value filled in when the facility is created.
#pragma once

#include <string>
#include <string_view>

#include "weft/json.h"
#include "weft/result.h"

namespace weft::facilities {

// The script with its one quoted placeholder ("\"@NAME@\"") replaced by the value as a JSON
// literal, all ASCII so that it is valid script text whatever the value holds.
inline std::string fill_page_script(std::string_view script, std::string_view placeholder, const Json& value) {
  const std::size_t at = script.find(placeholder);
  if (at == std::string_view::npos) fatal("a facility page script lacks its placeholder " + std::string(placeholder));
  std::string filled(script.substr(0, at));
  filled += value.dump(-1, ' ', /*ensure_ascii=*/true, Json::error_handler_t::replace);
  filled += script.substr(at + placeholder.size());
  return filled;
}

}  // namespace weft::facilities
