#include "gtk_backend.h"

#include <algorithm>

#include "gtk_menu.h"
#include "gtk_message_dialog.h"
#include "gtk_opener.h"
#include "main_thread_gtk.h"
#include "web_context_gtk.h"

namespace weft::linux_gtk {

GtkBackend::~GtkBackend() { windows_.clear(); }

Status GtkBackend::create_event_loop(detail::BackendHost& host) {
  if (!gtk_init_check(nullptr, nullptr)) return make_error("GTK could not be initialised (no display?)");
  mark_main_thread();
  host_ = &host;
  Result<GObjectPtr<WebKitWebContext>> context = create_web_context(host);
  if (!context) return context.error();
  web_context_ = std::move(*context);
  return {};
}

void GtkBackend::run(std::function<void()> on_ready) {
  if (on_ready) linux_gtk::post_to_main_thread(std::move(on_ready));
  running_ = true;
  gtk_main();
  running_ = false;
}

void GtkBackend::quit() {
  if (running_) gtk_main_quit();
}

void GtkBackend::post_to_main_thread(std::function<void()> task) { linux_gtk::post_to_main_thread(std::move(task)); }

bool GtkBackend::is_main_thread() const { return linux_gtk::is_main_thread(); }

Status GtkBackend::create_window(const WindowSettings& settings, const detail::WindowContent& content) {
  if (!host_) return make_error("the event loop has not been created");
  if (!is_main_thread()) return make_error("windows are created on the main thread");
  if (find(settings.label)) return make_error("a window with the label '" + settings.label + "' already exists");
  std::unique_ptr<GtkWebviewWindow> window;
  window = GtkWebviewWindow::create(settings, content, web_context_.get(), *host_, [this, label = settings.label] {
    if (const GtkWebviewWindow* closed = find(label)) forget(closed);
  });
  windows_.push_back(std::move(window));
  return {};
}

// Closing the last window ends the application, as the desktop expects.
void GtkBackend::forget(const GtkWebviewWindow* window) {
  std::erase_if(windows_, [window](const std::unique_ptr<GtkWebviewWindow>& entry) { return entry.get() == window; });
  if (windows_.empty()) quit();
}

GtkWebviewWindow* GtkBackend::find(std::string_view label) const {
  for (const auto& window : windows_) {
    if (window->label() == label && window->alive()) return window.get();
  }
  return nullptr;
}

Result<GtkWebviewWindow*> GtkBackend::find_on_main_thread(std::string_view label, std::string_view what) const {
  if (!is_main_thread()) return make_error(std::string(what) + " is only possible on the main thread");
  GtkWebviewWindow* window = find(label);
  if (!window) return make_error("no window or web view with the label '" + std::string(label) + "'");
  return window;
}

Status GtkBackend::eval(std::string_view webview_label, std::string script) {
  Result<GtkWebviewWindow*> window = find_on_main_thread(webview_label, "evaluating a script");
  if (!window) return window.error();
  (*window)->eval(script);
  return {};
}

std::optional<std::string> GtkBackend::webview_url(std::string_view webview_label) const {
  Result<GtkWebviewWindow*> window = find_on_main_thread(webview_label, "reading a web view's address");
  if (!window) return std::nullopt;
  return (*window)->url();
}

Status GtkBackend::show_window(std::string_view label) {
  Result<GtkWebviewWindow*> window = find_on_main_thread(label, "showing a window");
  if (!window) return window.error();
  (*window)->show();
  return {};
}

Status GtkBackend::unminimize_window(std::string_view label) {
  Result<GtkWebviewWindow*> window = find_on_main_thread(label, "restoring a window");
  if (!window) return window.error();
  (*window)->unminimize();
  return {};
}

Status GtkBackend::focus_window(std::string_view label) {
  Result<GtkWebviewWindow*> window = find_on_main_thread(label, "focusing a window");
  if (!window) return window.error();
  (*window)->focus();
  return {};
}

Status GtkBackend::set_window_menu(std::string_view window_label, const Menu& menu) {
  Result<GtkWebviewWindow*> window = find_on_main_thread(window_label, "setting a window's menu");
  if (!window) return window.error();
  MenuActions actions;
  actions.item_chosen = [host = host_](const std::string& id) { host->on_menu_item(id); };
  actions.quit = [this] { quit(); };
  set_menu_bar((*window)->gtk_window(), (*window)->web_view(), menu, std::move(actions));
  return {};
}

bool GtkBackend::show_message_dialog(const MessageDialog& dialog) {
  if (!is_main_thread()) return false;
  return run_message_dialog(dialog);
}

Status GtkBackend::open_with_default_handler(std::string_view address) {
  return linux_gtk::open_with_default_handler(address);
}

}  // namespace weft::linux_gtk
