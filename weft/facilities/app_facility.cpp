#include "core_facility_parts.h"
#include "weft/context.h"
#include "weft/semver.h"

namespace weft::facilities {
namespace {

// The shell's own version, which pages can ask for.
constexpr const char* weft_version = "0.1.0";

FacilityCommand answer_with(Json (*value)(const GeneratedContext&)) {
  return [value](Invocation& call) { call.resolve(value(call.app().context())); };
}

}  // namespace

Facility app_facility() {
  Facility facility{"app", {}, {}, {}};
  facility.commands = {
      {"version", answer_with([](const GeneratedContext& c) { return Json(to_string(c.package_info.version)); })},
      {"name", answer_with([](const GeneratedContext& c) { return Json(c.package_info.name); })},
      {"weft_version", answer_with([](const GeneratedContext&) { return Json(weft_version); })},
      {"identifier", answer_with([](const GeneratedContext& c) { return Json(c.config.identifier); })},
  };
  return facility;
}

}  // namespace weft::facilities
