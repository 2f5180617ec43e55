// One application window: a GtkWindow made from its WindowSettings, holding one web view with
// the window's label. The window is built with its final widget tree: a vertical box whose last
// child is the web view, so that a menu bar set later goes above the view without moving it.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "backend.h"
#include "window_facts.h"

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
  // For the menu bar, which goes into the content box above the web view; null once the window
  // is gone.
  GtkWindow* gtk_window() const { return window_; }
  GtkBox* content_box() const { return content_; }
  WebKitWebView* web_view() const { return view_; }

  void eval(const std::string& script);
  std::optional<std::string> url() const;
  void show();
  void unminimize();
  void focus();

  // For the page's window facility (gtk_window_facts.cpp).
  detail::WindowFacts facts() const;
  detail::PhysicalRect webview_bounds() const;
  void toggle_maximize();
  Status toggle_devtools();

 private:
  GtkWebviewWindow(const WindowSettings& settings, detail::BackendHost& host, std::function<void()> on_destroyed)
      : label_(settings.label), settings_(settings), host_(host), on_destroyed_(std::move(on_destroyed)) {}
  // Reports size, place, focus, scale and theme changes and close requests to the host.
  void watch_changes();
  void report(const detail::WindowEvent& event) { host_.on_window_event(label_, event); }
  static gboolean on_configure(GtkWidget* widget, GdkEventConfigure* event, gpointer data);
  static gboolean on_focus_in(GtkWidget* widget, GdkEvent* event, gpointer data);
  static gboolean on_focus_out(GtkWidget* widget, GdkEvent* event, gpointer data);
  static void on_scale_changed(GObject* object, GParamSpec* spec, gpointer data);
  static void on_theme_setting_changed(GObject* object, GParamSpec* spec, gpointer data);
  static gboolean on_delete(GtkWidget* widget, GdkEvent* event, gpointer data);
  static void on_destroy(GtkWidget* widget, gpointer data);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data);
  static void on_uri_changed(WebKitWebView* view, GParamSpec* property, gpointer data);
  static void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                        gpointer data);

  std::string label_;
  // What GTK cannot be asked afterwards (maximizable, minimizable, kept above, developer tools).
  WindowSettings settings_;
  detail::BackendHost& host_;
  std::function<void()> on_destroyed_;
  GtkWindow* window_ = nullptr;
  GtkBox* content_ = nullptr;
  WebKitWebView* view_ = nullptr;
  // The last reported values, so that only changes are reported.
  detail::PhysicalRect last_inner_;
  int last_scale_ = 0;
  Theme last_theme_ = Theme::light;
};

}  // namespace weft::linux_gtk
