// The GTK 3 + WebKitGTK backend: the main loop, the windows and their web views.
#pragma once

#include <memory>
#include <vector>

#include "backend.h"
#include "gobject_ptr.h"
#include "gtk_window.h"

namespace weft::linux_gtk {

class GtkBackend final : public detail::Backend {
 public:
  GtkBackend() = default;
  ~GtkBackend() override;

  Status create_event_loop(detail::BackendHost& host) override;
  void run(std::function<void()> on_ready) override;
  void quit() override;
  void post_to_main_thread(std::function<void()> task) override;
  bool is_main_thread() const override;

  Status create_window(const WindowSettings& settings, const detail::WindowContent& content) override;
  Status eval(std::string_view webview_label, std::string script) override;
  std::optional<std::string> webview_url(std::string_view webview_label) const override;
  Status show_window(std::string_view label) override;
  Status unminimize_window(std::string_view label) override;
  Status focus_window(std::string_view label) override;

  Status set_window_menu(std::string_view window_label, const Menu& menu) override;
  bool show_message_dialog(const MessageDialog& dialog) override;
  Status open_with_default_handler(std::string_view address) override;

 private:
  GtkWebviewWindow* find(std::string_view label) const;
  Result<GtkWebviewWindow*> find_on_main_thread(std::string_view label, std::string_view what) const;
  void forget(const GtkWebviewWindow* window);

  detail::BackendHost* host_ = nullptr;
  GObjectPtr<WebKitWebContext> web_context_;
  std::vector<std::unique_ptr<GtkWebviewWindow>> windows_;
  bool running_ = false;
};

}  // namespace weft::linux_gtk
