#include <array>

#include "app_core.h"
#include "core_facility_parts.h"
#include "weft/context.h"
#include "weft/platform_services.h"
#include "weft/semver.h"

namespace weft::facilities {
namespace {

// The shell's own version, which pages can ask for.
constexpr const char* weft_version = "0.1.0";

FacilityCommand answer_with(Json (*value)(const GeneratedContext&)) {
  return [value](Invocation& call) { call.resolve(value(call.app().context())); };
}

// How the running program was installed: an AppImage says so; a program under /usr came with
// the system's package manager (a Debian package here); one run from a build folder is in no
// bundle.
void bundle_type(Invocation& call) {
  const PlatformServices& services = call.app().services();
  if (services.environment_text("APPIMAGE")) return call.resolve("appimage");
  Result<std::filesystem::path> program = services.program_path();
  if (services.platform_name() == "linux" && program && program->string().starts_with("/usr/")) {
    return call.resolve("deb");
  }
  call.resolve(nullptr);
}

// The application events a page may listen to, by the page's name and the event bus's.
struct AppEvent {
  std::string_view page_name;
  std::string_view bus_name;
};
constexpr std::array app_events{AppEvent{"exit-requested", detail::exit_requested_event}};

Result<std::string_view> app_event_argument(const Invocation& call) {
  Result<std::string> name = call.text_argument("event");
  if (!name) return name.error();
  for (const AppEvent& event : app_events) {
    if (event.page_name == *name) return event.bus_name;
  }
  return call.invalid_argument("event", "unknown application event `" + *name + "`; known: `exit-requested`");
}

void register_listener(Invocation& call) {
  Result<std::string_view> event = app_event_argument(call);
  if (!event) return call.reject(event.error().message);
  Result<Json> handler = call.json_argument("handler");
  if (!handler) return call.reject(handler.error().message);
  if (!handler->is_number_unsigned()) return call.reject(call.invalid_argument("handler", "expected a callback id").message);
  const WebviewHandle& webview = call.webview();
  const ListenerId id = detail::core_of(call.app()).events().listen_page(
      std::string(*event), webview.window().label(), webview.label(), handler->get<std::uint64_t>());
  call.resolve(id);
}

void remove_listener(Invocation& call) {
  Result<std::string_view> event = app_event_argument(call);
  if (!event) return call.reject(event.error().message);
  Result<Json> id = call.json_argument("id");
  if (!id) return call.reject(id.error().message);
  if (!id->is_number_unsigned()) return call.reject(call.invalid_argument("id", "expected a listener id").message);
  detail::core_of(call.app()).events().unlisten_page(call.webview().label(), id->get<ListenerId>());
  call.resolve(nullptr);
}

}  // namespace

Facility app_facility() {
  Facility facility{"app", {}, {}, {}};
  facility.commands = {
      {"version", answer_with([](const GeneratedContext& c) { return Json(to_string(c.package_info.version)); })},
      {"name", answer_with([](const GeneratedContext& c) { return Json(c.package_info.name); })},
      {"weft_version", answer_with([](const GeneratedContext&) { return Json(weft_version); })},
      {"identifier", answer_with([](const GeneratedContext& c) { return Json(c.config.identifier); })},
      {"bundle_type", bundle_type},
      // Every desktop platform opens more than one window.
      {"supports_multiple_windows", [](Invocation& call) { call.resolve(true); }},
      {"register_listener", register_listener},
      {"remove_listener", remove_listener},
  };
  return facility;
}

}  // namespace weft::facilities
