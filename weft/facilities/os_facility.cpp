// The os facility: this system's values, read once when the facility is created, answered to
// page calls and handed to every page; the locale is read when asked.
#include <memory>

#include "page_script_template.h"
#include "weft/facilities.h"
#include "weft_facility_js.h"

namespace weft::facilities {
namespace {

std::string os_page_script(const OsInfo& info) {
  const Json values = {
      {"eol", info.eol},         {"os_type", info.os_type}, {"platform", info.platform},
      {"family", info.family},   {"version", info.version}, {"arch", info.arch},
      {"exe_extension", info.exe_extension},
  };
  return fill_page_script(facility_js::os_values, "\"@WEFT_OS_VALUES@\"", values);
}

void locale(Invocation& call) {
  const std::optional<std::string> tag = call.app().services().user_locale();
  call.resolve(tag ? Json(*tag) : Json());
}

}  // namespace

Facility os(const PlatformServices& services) {
  const auto info = std::make_shared<const OsInfo>(services.os_info());
  const auto answer = [info](std::string OsInfo::*field) -> FacilityCommand {
    return [info, field](Invocation& call) { call.resolve((*info).*field); };
  };
  Facility facility{"os", os_page_script(*info), {}, {}};
  facility.commands = {
      {"arch", answer(&OsInfo::arch)},
      {"exe_extension", answer(&OsInfo::exe_extension)},
      {"family", answer(&OsInfo::family)},
      {"locale", locale},
      {"os_type", answer(&OsInfo::os_type)},
      {"platform", answer(&OsInfo::platform)},
      {"version", answer(&OsInfo::version)},
  };
  return facility;
}

}  // namespace weft::facilities
