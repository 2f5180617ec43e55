/*
 * Implements the backend over GTK's main loop. create_event_loop must come first: it initialises
 * GTK, records the main thread and makes the one web context that every window's web view shares.
 * run then enters gtk_main and, once the loop turns, tells the host it is ready. Windows are owned
 * in a list, looked up by label, and each one removes itself through forget when it closes.
 * Wake-ups and modeless message dialogs reach the host through GLib sources and signal handlers
 * whose records the backend owns, so the destructor removes them before they could call a host
 * that is gone.
 */
#include "gtk_backend.h"

#include <algorithm>

#include "gtk_menu.h"
#include "gtk_message_dialog.h"
#include "gtk_opener.h"
#include "main_thread_gtk.h"
#include "web_context_gtk.h"

namespace weft::linux_gtk {

// Removes the pending sources first, so no callback can reach this backend or the host while the
// rest is torn down.
GtkBackend::~GtkBackend() {
  {
    std::lock_guard lock(wake_mutex_);
    if (wake_source_ != 0) g_source_remove(std::exchange(wake_source_, 0));
  }
  if (ready_source_ != 0) g_source_remove(std::exchange(ready_source_, 0));
  // Dialogs still on screen are closed unanswered: their answers are dropped with them.
  for (auto& [widget, open] : dialogs_) {
    // Disconnecting before destroying keeps a response emitted during destruction from reaching
    // on_dialog_response with an OpenDialog that is about to be freed.
    g_signal_handlers_disconnect_by_data(widget, open.get());
    gtk_widget_destroy(widget);
  }
  dialogs_.clear();
  // The windows go before the web context member is released, so no web view outlives the context
  // it was created with.
  windows_.clear();
}

Status GtkBackend::create_event_loop(detail::BackendHost& host) {
  // Fails when there is no display to connect to; nothing else is set up in that case.
  if (!gtk_init_check(nullptr, nullptr)) return make_error("GTK could not be initialised (no display?)");
  // Records the calling thread as the main thread; the wake-up path hands work back to this
  // thread.
  mark_main_thread();
  host_ = &host;
  Result<GObjectPtr<WebKitWebContext>> context = create_web_context(host);
  if (!context) return context.error();
  web_context_ = std::move(*context);
  return {};
}

void GtkBackend::run() {
  // Idle sources run only once gtk_main is turning, so on_loop_ready comes from inside the running
  // loop rather than before it.
  ready_source_ = g_idle_add_full(G_PRIORITY_DEFAULT,
                                  +[](gpointer data) -> gboolean {
                                    auto* self = static_cast<GtkBackend*>(data);
                                    // Cleared before the call, so the destructor never removes a
                                    // source that has already removed itself by returning
                                    // G_SOURCE_REMOVE.
                                    self->ready_source_ = 0;
                                    self->host_->on_loop_ready();
                                    return G_SOURCE_REMOVE;
                                  },
                                  this, nullptr);
  running_ = true;
  gtk_main();
  running_ = false;
}

// Does nothing outside run, where there is no gtk_main for gtk_main_quit to leave.
void GtkBackend::quit() {
  if (running_) gtk_main_quit();
}

void GtkBackend::wake_main_loop() {
  // The mutex lets other threads call this while the loop thread clears wake_source_. Wake-ups
  // coalesce: three calls before the source runs add one source and lead to one
  // run_main_thread_tasks call.
  std::lock_guard lock(wake_mutex_);
  // At default priority, so woken tasks keep their order with the loop's other work.
  if (wake_source_ == 0) wake_source_ = g_idle_add_full(G_PRIORITY_DEFAULT, run_woken_tasks, this, nullptr);
}

gboolean GtkBackend::run_woken_tasks(gpointer data) {
  auto* self = static_cast<GtkBackend*>(data);
  {
    std::lock_guard lock(self->wake_mutex_);
    // Cleared before the tasks run, so a wake-up that arrives during them adds a fresh source
    // instead of being absorbed by this one.
    self->wake_source_ = 0;
  }
  self->host_->run_main_thread_tasks();
  return G_SOURCE_REMOVE;
}

Status GtkBackend::create_window(const WindowSettings& settings, const detail::WindowContent& content) {
  // Only after create_event_loop, since windows need host_ and the web context.
  if (!host_) return make_error("the event loop has not been created");
  // The close callback copies the label, so it stays valid whatever the settings object does
  // later.
  windows_.push_back(GtkWebviewWindow::create(settings, content, web_context_.get(), *host_,
                                              [this, label = settings.label] { forget(label); }));
  return {};
}

// Takes the label by value: the callback that calls this owns the label it passes, and erase_if
// destroys that window with its callback, so a reference would dangle. Every window with the label
// is erased before the host hears of the closure.
void GtkBackend::forget(std::string label) {
  std::erase_if(windows_, [&label](const std::unique_ptr<GtkWebviewWindow>& entry) { return entry->label() == label; });
  host_->on_window_closed(label);
}

GtkWebviewWindow* GtkBackend::find(std::string_view label) const {
  for (const auto& window : windows_) {
    // A window that is no longer alive counts as absent, so callers get an error instead of acting
    // on a closing window.
    if (window->label() == label && window->alive()) return window.get();
  }
  return nullptr;
}

Result<GtkWebviewWindow*> GtkBackend::find_window(std::string_view label) const {
  GtkWebviewWindow* window = find(label);
  if (!window) return make_error("no window or web view labelled `" + std::string(label) + "`");
  return window;
}

Status GtkBackend::eval(std::string_view webview_label, const std::string& script) {
  Result<GtkWebviewWindow*> window = find_window(webview_label);
  if (!window) return window.error();
  (*window)->eval(script);
  return {};
}

std::optional<std::string> GtkBackend::webview_url(std::string_view webview_label) const {
  Result<GtkWebviewWindow*> window = find_window(webview_label);
  // An unknown label gives no URL rather than an error.
  if (!window) return std::nullopt;
  return (*window)->url();
}

Status GtkBackend::show_window(std::string_view label) {
  Result<GtkWebviewWindow*> window = find_window(label);
  if (!window) return window.error();
  (*window)->show();
  return {};
}

Status GtkBackend::unminimize_window(std::string_view label) {
  Result<GtkWebviewWindow*> window = find_window(label);
  if (!window) return window.error();
  (*window)->unminimize();
  return {};
}

Status GtkBackend::focus_window(std::string_view label) {
  Result<GtkWebviewWindow*> window = find_window(label);
  if (!window) return window.error();
  (*window)->focus();
  return {};
}

Status GtkBackend::set_window_menu(std::string_view window_label, const Menu& menu) {
  Result<GtkWebviewWindow*> window = find_window(window_label);
  if (!window) return window.error();
  MenuActions actions;
  // Captures host_ by value; the menu's actions keep working as long as the host lives.
  actions.item_chosen = [host = host_](const std::string& id) { host->on_menu_item(id); };
  actions.quit = [host = host_] { host->on_quit_requested(); };
  set_menu_bar((*window)->gtk_window(), (*window)->content_box(), (*window)->web_view(), menu, std::move(actions));
  return {};
}

// Modeless: the loop goes on serving pages and other dialogs, and each dialog answers when its
// own response comes, in whatever order the user answers them.
void GtkBackend::show_message_dialog(const MessageDialog& dialog, std::function<void(bool)> answered) {
  // No parent window, so the dialog is tied to no page window.
  GtkWidget* widget = create_message_dialog(dialog, nullptr);
  auto open = std::make_unique<OpenDialog>(OpenDialog{this, std::move(answered)});
  g_signal_connect(widget, "response", G_CALLBACK(on_dialog_response), open.get());
  // The map owns the OpenDialog keyed by its widget; the signal handler gets only a raw pointer to
  // it.
  dialogs_.emplace(widget, std::move(open));
  gtk_widget_show(widget);
}

void GtkBackend::on_dialog_response(GtkDialog* dialog, gint response, gpointer data) {
  GtkBackend* self = static_cast<OpenDialog*>(data)->backend;
  GtkWidget* widget = GTK_WIDGET(dialog);
  const auto found = self->dialogs_.find(widget);
  // A response for a dialog no longer in the map is ignored, so an answer is delivered at most
  // once.
  if (found == self->dialogs_.end()) return;
  // Ownership leaves the map before the callback runs, so the callback may open further dialogs
  // without disturbing this entry.
  std::unique_ptr<OpenDialog> open = std::move(found->second);
  self->dialogs_.erase(found);
  g_signal_handlers_disconnect_by_data(widget, open.get());
  gtk_widget_destroy(widget);
  // Any response other than accept_response, including closing the window, answers false.
  open->answered(response == accept_response);
}

Status GtkBackend::open_with_default_handler(std::string_view address) {
  return linux_gtk::open_with_default_handler(address);
}

}  // namespace weft::linux_gtk
