// One application window: a GtkWindow made from its WindowSettings, holding one web view with
// the window's label.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "backend.h"

namespace weft::linux_gtk {

class GtkWebviewWindow {
 public:
  // on_destroyed runs when the window is closed or destroyed, after which it must be dropped.
  static std::unique_ptr<GtkWebviewWindow> create(const WindowSettings& settings, const detail::WindowContent& content,
                                                  WebKitWebContext* context, detail::BackendHost& host,
                                                  std::function<void()> on_destroyed);
  ~GtkWebviewWindow();
  GtkWebviewWindow(const GtkWebviewWindow&) = delete;
  GtkWebviewWindow& operator=(const GtkWebviewWindow&) = delete;

  const std::string& label() const { return label_; }
  bool alive() const { return window_ != nullptr; }
  // For the menu bar, which goes above the web view; null once the window is gone.
  GtkWindow* gtk_window() const { return window_; }
  WebKitWebView* web_view() const { return view_; }

  void eval(const std::string& script);
  std::optional<std::string> url() const;
  void show();
  void unminimize();
  void focus();

 private:
  GtkWebviewWindow(std::string label, detail::BackendHost& host, std::function<void()> on_destroyed)
      : label_(std::move(label)), host_(host), on_destroyed_(std::move(on_destroyed)) {}
  static void on_destroy(GtkWidget* widget, gpointer data);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data);
  static void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                        gpointer data);

  std::string label_;
  detail::BackendHost& host_;
  std::function<void()> on_destroyed_;
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
};

}  // namespace weft::linux_gtk
