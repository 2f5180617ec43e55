// The GTK backend's part of the page's window, web-view, menu and tray facilities.
#include "gtk_backend.h"
#include "gtk_menu.h"
#include "gtk_monitors.h"

namespace weft::linux_gtk {

// Reports on a window by label; an unknown or closed label gives the lookup's error.
Result<detail::WindowFacts> GtkBackend::window_facts(std::string_view label) const {
  Result<GtkWebviewWindow*> window = find_window(label);
  if (!window) return window.error();
  return (*window)->facts();
}

// Monitors are read from GDK afresh on each call.
std::vector<detail::MonitorFacts> GtkBackend::monitors() const { return gtk_monitors(); }

Result<detail::PhysicalPoint> GtkBackend::cursor_position() const { return gtk_cursor_position(); }

Status GtkBackend::toggle_maximize(std::string_view label) {
  Result<GtkWebviewWindow*> window = find_window(label);
  if (!window) return window.error();
  (*window)->toggle_maximize();
  return {};
}

Result<detail::PhysicalRect> GtkBackend::webview_bounds(std::string_view label) const {
  Result<GtkWebviewWindow*> window = find_window(label);
  if (!window) return window.error();
  return (*window)->webview_bounds();
}

// Unlike the other window calls, the window's own status is passed on, so its failure reaches the
// caller.
Status GtkBackend::toggle_devtools(std::string_view label) {
  Result<GtkWebviewWindow*> window = find_window(label);
  if (!window) return window.error();
  return (*window)->toggle_devtools();
}

Status GtkBackend::popup_menu(std::string_view window_label, const std::vector<MenuItem>& items,
                              std::optional<detail::PhysicalPoint> at) {
  Result<GtkWebviewWindow*> window = find_window(window_label);
  if (!window) return window.error();
  MenuActions actions;
  actions.item_chosen = [host = host_](const std::string& id) { host->on_menu_item(id); };
  actions.quit = [host = host_] { host->on_quit_requested(); };
  // The window and view are filled in here so an About item has a parent and edit items act on
  // this window's page.
  actions.window = (*window)->gtk_window();
  actions.view = (*window)->web_view();
  // The web view is the anchor, so a position in `at` is taken relative to it.
  show_popup_menu(GTK_WIDGET((*window)->web_view()), items, std::move(actions), at);
  return {};
}

Status GtkBackend::set_tray_icon(const detail::TrayIconState& state) {
  // Tray icons call the host, so they need the loop created first.
  if (!host_) return make_error("the event loop has not been created");
  const auto found = trays_.find(state.id);
  // An id already known updates that icon in place; the handlers made for it at creation stay.
  if (found != trays_.end()) return found->second->update(state);
  StatusNotifierItem::Handlers handlers;
  // The id is copied into the click handler, so each icon reports its own id to the host.
  handlers.clicked = [host = host_, id = state.id](const detail::TrayEvent& event) { host->on_tray_event(id, event); };
  handlers.item_chosen = [host = host_](const std::string& item) { host->on_menu_item(item); };
  handlers.quit = [host = host_] { host->on_quit_requested(); };
  Result<std::unique_ptr<StatusNotifierItem>> item = StatusNotifierItem::create(state, std::move(handlers));
  // When creation fails nothing is stored, and a later call with the same id tries again.
  if (!item) return item.error();
  trays_.emplace(state.id, std::move(*item));
  return {};
}

void GtkBackend::remove_tray_icon(std::string_view id) {
  // An unknown id is ignored.
  const auto found = trays_.find(id);
  if (found != trays_.end()) trays_.erase(found);
}

}  // namespace weft::linux_gtk
