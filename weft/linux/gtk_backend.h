// The GTK 3 + WebKitGTK backend: the main loop, the windows and their web views.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "backend.h"
#include "gobject_ptr.h"
#include "gtk_window.h"
#include "status_notifier_item.h"

namespace weft::linux_gtk {

// The Linux backend; one instance owns all windows, dialogs and tray icons, and every method here
// is for use on the thread that called create_event_loop, except wake_main_loop.
class GtkBackend final : public detail::Backend {
 public:
  GtkBackend() = default;
  ~GtkBackend() override;

  Status create_event_loop(detail::BackendHost& host) override;
  void run() override;
  void quit() override;
  void wake_main_loop() override;

  Status create_window(const WindowSettings& settings, const detail::WindowContent& content) override;
  Status eval(std::string_view webview_label, const std::string& script) override;
  std::optional<std::string> webview_url(std::string_view webview_label) const override;
  Status show_window(std::string_view label) override;
  Status unminimize_window(std::string_view label) override;
  Status focus_window(std::string_view label) override;

  Status set_window_menu(std::string_view window_label, const Menu& menu) override;
  void show_message_dialog(const MessageDialog& dialog, std::function<void(bool)> answered) override;
  Status open_with_default_handler(std::string_view address) override;

  // The page's window, web-view, menu and tray facilities (gtk_backend_facilities.cpp).
  Result<detail::WindowFacts> window_facts(std::string_view label) const override;
  std::vector<detail::MonitorFacts> monitors() const override;
  Result<detail::PhysicalPoint> cursor_position() const override;
  Status toggle_maximize(std::string_view label) override;
  Result<detail::PhysicalRect> webview_bounds(std::string_view label) const override;
  Status toggle_devtools(std::string_view label) override;
  Status popup_menu(std::string_view window_label, const std::vector<MenuItem>& items,
                    std::optional<detail::PhysicalPoint> at) override;
  Status set_tray_icon(const detail::TrayIconState& state) override;
  void remove_tray_icon(std::string_view id) override;

  // File dialogs (gtk_file_chooser.cpp).
  void show_file_dialog(const FileDialog& dialog,
                        std::function<void(std::vector<std::filesystem::path>)> answered) override;

 private:
  // The record a message dialog's response handler receives: the backend to look itself up in and
  // the caller's callback.
  struct OpenDialog {
    GtkBackend* backend;
    std::function<void(bool)> answered;
  };
  static gboolean run_woken_tasks(gpointer data);
  static void on_dialog_response(GtkDialog* widget, gint response, gpointer data);
  GtkWebviewWindow* find(std::string_view label) const;
  Result<GtkWebviewWindow*> find_window(std::string_view label) const;
  void forget(std::string label);

  // Null until create_event_loop succeeds; methods that need it check it or rely on that order.
  detail::BackendHost* host_ = nullptr;
  // Shared by every web view this backend creates.
  GObjectPtr<WebKitWebContext> web_context_;
  // In creation order; labels are matched linearly and only living windows count.
  std::vector<std::unique_ptr<GtkWebviewWindow>> windows_;
  // Owns the record for each message dialog still on screen, keyed by its widget.
  std::map<GtkWidget*, std::unique_ptr<OpenDialog>> dialogs_;
  // std::less<> allows lookup with a string_view id without building a string.
  std::map<std::string, std::unique_ptr<StatusNotifierItem>, std::less<>> trays_;
  // True only while inside gtk_main, so quit knows whether there is a loop to leave.
  bool running_ = false;
  // The idle source that announces the running loop; zero once it has run or never added.
  guint ready_source_ = 0;

  // The one idle source that a wake-up adds; removed with the backend, so a source left in a
  // loop that ended never calls a host that is gone.
  std::mutex wake_mutex_;
  guint wake_source_ = 0;
};

}  // namespace weft::linux_gtk
