/*
 * The "webview" facility's page commands: listing every open web view with its window, reporting
 * one web view's position or size, and toggling its developer tools. Each command that targets one
 * web view first resolves a label, from the argument or the caller, and checks that it is open. It
 * then runs the backend work on the main thread through the core's call_on_main. The first failure
 * rejects the page call with the error's message. answer_bounds shares one bounds lookup between
 * the position and size commands, which differ only in which part of the rectangle becomes JSON.
 */
#include "app_core.h"
#include "core_facility_parts.h"
#include "window_events.h"

namespace weft::facilities {
namespace {

using detail::Backend;

// The `label` argument, else the calling web view; an error when no such web view is open.
Result<std::string> webview_label_argument(const Invocation& call) {
  Result<std::optional<std::string>> label = call.optional_text_argument("label");
  if (!label) return label.error();
  // A missing or null `label` falls back to the calling web view's own label, so a page can ask
  // about itself without knowing its name.
  std::string chosen = label->value_or(call.webview().label());
  if (!detail::core_of(call.app()).webview(chosen)) return make_error("no web view labelled `" + chosen + "`");
  return chosen;
}

void get_all_webviews(Invocation& call) {
  detail::AppCore& core = detail::core_of(call.app());
  Json list = Json::array();
  // Windows are walked in the core's label order and web views within each window, so the list is
  // grouped by window: window "main" holding "a" and "b" gives
  // [{label:"a",windowLabel:"main"},{label:"b",windowLabel:"main"}].
  for (const std::string& window : core.window_labels()) {
    for (const WebviewHandle& webview : core.webviews_of(window)) {
      list.push_back({{"label", webview.label()}, {"windowLabel", window}});
    }
  }
  call.resolve(std::move(list));
}

// A captureless function pointer picks the answer's shape; the label check, the main-thread lookup
// and the rejections are written once here for both commands.
FacilityCommand answer_bounds(Json (*answer)(const detail::PhysicalRect&)) {
  return [answer](Invocation& call) {
    Result<std::string> label = webview_label_argument(call);
    if (!label) return call.reject(label.error().message);
    Result<detail::PhysicalRect> bounds = detail::core_of(call.app()).call_on_main<detail::PhysicalRect>(
        [label = *label](Backend& backend) { return backend.webview_bounds(label); });
    if (!bounds) return call.reject(bounds.error().message);
    call.resolve(answer(*bounds));
  };
}

// Release builds keep the inspector closed unless the window's settings open it up.
bool devtools_allowed(const GeneratedContext& context, std::string_view window_label) {
#ifdef NDEBUG
  constexpr bool debug_build = false;
#else
  constexpr bool debug_build = true;
#endif
  for (const WindowSettings& settings : context.config.windows) {
    // A window's own devtools setting wins in either build, and an unset one follows the build
    // kind. A release build with devtools=true allows the inspector; a debug build with
    // devtools=false refuses it. Only the first settings entry whose label matches is read.
    if (settings.label == window_label) return settings.devtools.value_or(debug_build);
  }
  return debug_build;
}

void internal_toggle_devtools(Invocation& call) {
  Result<std::string> label = webview_label_argument(call);
  if (!label) return call.reject(label.error().message);
  detail::AppCore& core = detail::core_of(call.app());
  // The devtools gate is per window, so the web view's window label is looked up before the check.
  const std::string window = core.window_of(*label);
  if (!devtools_allowed(core.context(), window)) {
    return call.reject("the developer tools are turned off for the window `" + window + "`");
  }
  Status toggled =
      core.call_on_main<void>([label = *label](Backend& backend) { return backend.toggle_devtools(label); });
  if (!toggled) return call.reject(toggled.error().message);
  call.resolve(nullptr);
}

}  // namespace

Facility webview_facility() {
  // Name, then an empty page script and no setup step; only the commands are filled in.
  Facility facility{"webview", {}, {}, {}};
  facility.commands = {
      {"get_all_webviews", get_all_webviews},
      {"webview_position", answer_bounds([](const detail::PhysicalRect& r) { return detail::position_json(r.position); })},
      {"webview_size", answer_bounds([](const detail::PhysicalRect& r) { return detail::size_json(r.size); })},
      {"internal_toggle_devtools", internal_toggle_devtools},
  };
  return facility;
}

}  // namespace weft::facilities
