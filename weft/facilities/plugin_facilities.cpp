// The plug-in facilities an application registers. Their page commands are added facility by
// facility; until then a call answers that the command is not found.
#include "os_info.h"
#include "weft/facilities.h"

namespace weft::facilities {
namespace {

Facility named(std::string name) { return Facility{std::move(name), {}, {}, {}}; }

// The values the "os" namespace answers without a round trip.
std::string os_page_script(const detail::OsInfo& info) {
  const Json values = {
      {"eol", info.eol},         {"os_type", info.os_type}, {"platform", info.platform},
      {"family", info.family},   {"version", info.version}, {"arch", info.arch},
      {"exe_extension", info.exe_extension},
  };
  return "Object.defineProperty(window, '__WEFT_OS_PLUGIN_INTERNALS__', {value: Object.freeze(" +
         values.dump(-1, ' ', false, Json::error_handler_t::replace) + ")});";
}

}  // namespace

Facility shell() { return named("shell"); }
Facility opener() { return named("opener"); }
Facility fs() { return named("fs"); }

Facility os() {
  Facility facility = named("os");
  facility.page_script = os_page_script(detail::read_os_info());
  return facility;
}

Facility process() { return named("process"); }
Facility updater() { return named("updater"); }
Facility dialog() { return named("dialog"); }
Facility notification() { return named("notification"); }
Facility deep_link() { return named("deep-link"); }

}  // namespace weft::facilities
