// The page script that sends new-context link clicks to a facility's command, with that
// facility's rule (see js/link_clicks.js).
#pragma once

#include <string>

#include "page_script_template.h"
#include "weft_facility_js.h"

namespace weft::facilities {

inline std::string link_click_script(const Json& rule) {
  return fill_page_script(facility_js::link_clicks, "\"@RULE@\"", rule);
}

}  // namespace weft::facilities
