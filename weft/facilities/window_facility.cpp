/*
 * The "window" facility's page commands: twenty read-only fact queries about a window, monitor
 * lookups, the cursor position, a guarded maximize toggle and the list of window labels. Each fact
 * query reads the whole WindowFacts snapshot on the main thread through facts_of and picks one
 * field with a function from the fact_queries table, so a new query is one more table row. Monitor
 * commands likewise fetch the full monitor list on the main thread and search it on the calling
 * thread. Errors from label resolution, argument decoding or the backend all reject the page call
 * with their message.
 */
#include <algorithm>
#include <array>

#include "app_core.h"
#include "core_facility_parts.h"
#include "window_events.h"
#include "window_queries.h"

namespace weft::facilities {
namespace {

using detail::Backend;
using detail::WindowFacts;

// The facts of the window a call means, read on the main thread.
Result<WindowFacts> facts_of(const Invocation& call) {
  // When `label` is missing or null, the window holding the calling web view is meant; an unknown
  // label is an error before any main-thread work.
  Result<std::string> label = window_label_argument(call);
  if (!label) return label.error();
  // One main-thread trip reads every fact at once, even though each command answers with only one
  // of them.
  return detail::core_of(call.app()).call_on_main<WindowFacts>(
      [label = *label](Backend& backend) { return backend.window_facts(label); });
}

// A page command name paired with the function that turns a facts snapshot into that command's
// JSON answer.
struct FactQuery {
  const char* command;
  Json (*answer)(const WindowFacts&);
};

// The element type and count are deduced from the initialisers; the lambdas capture nothing, so
// each converts to the plain function pointer FactQuery holds.
const std::array fact_queries{
    FactQuery{"title", [](const WindowFacts& f) { return Json(f.title); }},
    FactQuery{"inner_size", [](const WindowFacts& f) { return detail::size_json(f.inner.size); }},
    FactQuery{"outer_size", [](const WindowFacts& f) { return detail::size_json(f.outer.size); }},
    FactQuery{"inner_position", [](const WindowFacts& f) { return detail::position_json(f.inner.position); }},
    FactQuery{"outer_position", [](const WindowFacts& f) { return detail::position_json(f.outer.position); }},
    FactQuery{"scale_factor", [](const WindowFacts& f) { return Json(f.scale_factor); }},
    FactQuery{"is_focused", [](const WindowFacts& f) { return Json(f.focused); }},
    FactQuery{"is_fullscreen", [](const WindowFacts& f) { return Json(f.fullscreen); }},
    FactQuery{"is_maximized", [](const WindowFacts& f) { return Json(f.maximized); }},
    FactQuery{"is_minimized", [](const WindowFacts& f) { return Json(f.minimized); }},
    FactQuery{"is_maximizable", [](const WindowFacts& f) { return Json(f.maximizable); }},
    FactQuery{"is_minimizable", [](const WindowFacts& f) { return Json(f.minimizable); }},
    FactQuery{"is_closable", [](const WindowFacts& f) { return Json(f.closable); }},
    FactQuery{"is_decorated", [](const WindowFacts& f) { return Json(f.decorated); }},
    FactQuery{"is_resizable", [](const WindowFacts& f) { return Json(f.resizable); }},
    FactQuery{"is_visible", [](const WindowFacts& f) { return Json(f.visible); }},
    FactQuery{"is_enabled", [](const WindowFacts& f) { return Json(f.enabled); }},
    FactQuery{"is_always_on_top", [](const WindowFacts& f) { return Json(f.always_on_top); }},
    FactQuery{"theme", [](const WindowFacts& f) { return Json(std::string(detail::theme_name(f.theme))); }},
    FactQuery{"current_monitor", [](const WindowFacts& f) { return f.monitor ? monitor_json(*f.monitor) : Json(); }},
};

// Wraps one table row's answer function into a command: resolve the window, read its facts, then
// answer with the chosen field.
FacilityCommand answer_fact(Json (*answer)(const WindowFacts&)) {
  return [answer](Invocation& call) {
    Result<WindowFacts> facts = facts_of(call);
    if (!facts) return call.reject(facts.error().message);
    call.resolve(answer(*facts));
  };
}

Result<std::vector<detail::MonitorFacts>> monitors_of(const Invocation& call) {
  return detail::core_of(call.app()).call_on_main<std::vector<detail::MonitorFacts>>(
      [](Backend& backend) -> Result<std::vector<detail::MonitorFacts>> { return backend.monitors(); });
}

void primary_monitor(Invocation& call) {
  Result<std::vector<detail::MonitorFacts>> monitors = monitors_of(call);
  if (!monitors) return call.reject(monitors.error().message);
  // The first monitor flagged primary is chosen; when none is, the page gets null rather than an
  // error.
  const auto primary = std::find_if(monitors->begin(), monitors->end(), [](const auto& m) { return m.primary; });
  call.resolve(primary == monitors->end() ? Json() : monitor_json(*primary));
}

void available_monitors(Invocation& call) {
  Result<std::vector<detail::MonitorFacts>> monitors = monitors_of(call);
  if (!monitors) return call.reject(monitors.error().message);
  Json list = Json::array();
  // Monitors are listed in the order the backend reports them.
  for (const detail::MonitorFacts& monitor : *monitors) list.push_back(monitor_json(monitor));
  call.resolve(std::move(list));
}

void monitor_from_point(Invocation& call) {
  // The coordinates are decoded before the monitors are fetched, so a bad argument rejects without
  // a main-thread trip.
  Result<detail::PhysicalPoint> point = point_argument(call, "x", "y");
  if (!point) return call.reject(point.error().message);
  Result<std::vector<detail::MonitorFacts>> monitors = monitors_of(call);
  if (!monitors) return call.reject(monitors.error().message);
  // The first monitor whose area contains the point wins. With monitors at x 0 and x 1920, each
  // 1920 wide, the point (2000, 10) answers with the second one.
  for (const detail::MonitorFacts& monitor : *monitors) {
    if (monitor.area.contains(*point)) return call.resolve(monitor_json(monitor));
  }
  // A point outside every monitor is an error, unlike primary_monitor, which answers null when it
  // finds nothing.
  call.reject("no monitor shows the point (" + std::to_string(point->x) + ", " + std::to_string(point->y) + ")");
}

void cursor_position(Invocation& call) {
  // The cursor position belongs to no window, so no label argument is read.
  Result<detail::PhysicalPoint> position = detail::core_of(call.app()).call_on_main<detail::PhysicalPoint>(
      [](Backend& backend) { return backend.cursor_position(); });
  if (!position) return call.reject(position.error().message);
  call.resolve(detail::position_json(*position));
}

// The title bar's double click: a window that may not be maximized stays as it is.
void internal_toggle_maximize(Invocation& call) {
  Result<std::string> label = window_label_argument(call);
  if (!label) return call.reject(label.error().message);
  // The facts are read and the toggle is made inside the same main-thread task, so the check and
  // the change need no second hop.
  Status toggled = detail::core_of(call.app()).call_on_main<void>([label = *label](Backend& backend) -> Status {
    Result<WindowFacts> facts = backend.window_facts(label);
    if (!facts) return facts.error();
    // An empty Status counts as success: the page gets null and the window stays as it is. A
    // window that is not resizable is left alone even when it is maximizable.
    if (!facts->resizable || !facts->maximizable) return {};
    return backend.toggle_maximize(label);
  });
  if (!toggled) return call.reject(toggled.error().message);
  call.resolve(nullptr);
}

void get_all_windows(Invocation& call) {
  // The labels come straight from the core, with no main-thread trip.
  call.resolve(Json(detail::core_of(call.app()).window_labels()));
}

void reject_not_supported(Invocation& call) { call.reject(not_supported_here(call).message); }

}  // namespace

Facility window_facility() {
  Facility facility{"window", {}, {}, {}};
  // Fact commands come first, in the table's order; the remaining commands are appended after
  // them.
  for (const FactQuery& query : fact_queries) facility.commands.emplace_back(query.command, answer_fact(query.answer));
  facility.commands.insert(facility.commands.end(), {
                                                        {"primary_monitor", primary_monitor},
                                                        {"available_monitors", available_monitors},
                                                        {"monitor_from_point", monitor_from_point},
                                                        {"cursor_position", cursor_position},
                                                        {"internal_toggle_maximize", internal_toggle_maximize},
                                                        {"get_all_windows", get_all_windows},
                                                        // Android's and iOS's own values.
                                                        {"activity_name", reject_not_supported},
                                                        {"scene_identifier", reject_not_supported},
                                                    });
  return facility;
}

}  // namespace weft::facilities
