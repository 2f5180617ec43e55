/*
 * Gives the backend's window, monitor, menu and tray facilities their answers from the
 * HeadlessDisplay, which create_window fills, close_window empties and a test may change directly.
 * Labels are looked up in the display's own window map, and an unknown label gives the same error
 * text as the backend's other label checks.
 */
#include <algorithm>
#include <cmath>

#include "weft/testing/headless.h"

namespace weft::testing {
namespace {

// Logical sizes become whole pixels and negatives clamp to 0: 799.5 gives 800 and -3 gives 0.
std::uint32_t pixels(double logical) { return static_cast<std::uint32_t>(std::lround(std::max(logical, 0.0))); }

Status no_window(std::string_view label) {
  return make_error("no window or web view labelled `" + std::string(label) + "`");
}

}  // namespace

// As a window manager without frames would place it: the content area is the whole window.
void HeadlessDisplay::add_window(const WindowSettings& settings) {
  detail::WindowFacts facts;
  facts.title = settings.title;
  // A missing coordinate is 0, and coordinates round to the nearest integer, so 10.6 becomes 11.
  facts.inner.position = {static_cast<int>(std::lround(settings.x.value_or(0.0))),
                          static_cast<int>(std::lround(settings.y.value_or(0.0)))};
  facts.inner.size = {pixels(settings.width), pixels(settings.height)};
  // Without a frame, the outer rectangle equals the inner one.
  facts.outer = facts.inner;
  // A hidden window never starts focused, and a window that cannot resize is never maximizable.
  facts.focused = settings.visible && settings.focus;
  facts.fullscreen = settings.fullscreen;
  facts.maximized = settings.maximized;
  facts.maximizable = settings.maximizable && settings.resizable;
  facts.minimizable = settings.minimizable;
  facts.closable = settings.closable;
  facts.decorated = settings.decorations;
  facts.resizable = settings.resizable;
  facts.visible = settings.visible;
  facts.always_on_top = settings.always_on_top;
  facts.theme = settings.theme.value_or(Theme::light);
  // New windows are placed on the first monitor, when any exists.
  if (!monitors.empty()) facts.monitor = monitors.front();
  // A repeated label replaces the earlier facts.
  windows.insert_or_assign(settings.label, facts);
}

Result<detail::WindowFacts> HeadlessBackend::window_facts(std::string_view label) const {
  const auto found = display_.windows.find(label);
  if (found == display_.windows.end()) return no_window(label).error();
  return found->second;
}

std::vector<detail::MonitorFacts> HeadlessBackend::monitors() const { return display_.monitors; }

Result<detail::PhysicalPoint> HeadlessBackend::cursor_position() const { return display_.cursor; }

Status HeadlessBackend::toggle_maximize(std::string_view label) {
  const auto found = display_.windows.find(label);
  if (found == display_.windows.end()) return no_window(label);
  // Only the flag flips; size and position stay.
  found->second.maximized = !found->second.maximized;
  return {};
}

Result<detail::PhysicalRect> HeadlessBackend::webview_bounds(std::string_view label) const {
  const auto found = display_.windows.find(label);
  if (found == display_.windows.end()) return no_window(label).error();
  // The web view fills the window's content area, so its bounds start at 0,0 with the inner size.
  return detail::PhysicalRect{{0, 0}, found->second.inner.size};
}

Status HeadlessBackend::toggle_devtools(std::string_view label) {
  if (!display_.windows.contains(label)) return no_window(label);
  display_.devtools_toggled.emplace_back(label);
  return {};
}

Status HeadlessBackend::popup_menu(std::string_view window_label, const std::vector<MenuItem>& items,
                                   std::optional<detail::PhysicalPoint> at) {
  if (!display_.windows.contains(window_label)) return no_window(window_label);
  display_.popups.push_back({std::string(window_label), items, at});
  return {};
}

Status HeadlessBackend::set_tray_icon(const detail::TrayIconState& state) {
  // Keyed by icon id: setting an existing id replaces its state, and removing an unknown id does
  // nothing.
  display_.trays.insert_or_assign(state.id, state);
  return {};
}

void HeadlessBackend::remove_tray_icon(std::string_view id) { display_.trays.erase(std::string(id)); }

}  // namespace weft::testing
