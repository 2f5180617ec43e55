// A window's facts and its change reports on GTK. GTK measures in logical pixels; the page
// hears physical ones, the logical ones times the window's scale factor.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "gobject_ptr.h"
#include "gtk_monitors.h"
#include "gtk_window.h"

namespace weft::linux_gtk {
namespace {

// Clamps negatives to zero before scaling, e.g. 640 at scale 2 gives 1280 and -3 gives 0.
std::uint32_t extent(int logical, int scale) { return static_cast<std::uint32_t>(std::max(logical, 0) * scale); }

// An unrealized window has no GdkWindow, so every state reads as off.
bool has_state(GtkWindow* window, GdkWindowState state) {
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
  return surface && (gdk_window_get_state(surface) & state) != 0;
}

}  // namespace

// The window's own setting wins; then the desktop's wish for a dark look, or a dark theme.
Theme current_theme(const WindowSettings& settings) {
  // A fixed theme skips the desktop settings entirely.
  if (settings.theme) return *settings.theme;
  gboolean prefer_dark = FALSE;
  gchar* name = nullptr;
  g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name", &name,
               nullptr);
  // Frees the name that g_object_get handed over, on every path.
  const GCharPtr owned(name);
  std::string theme = name ? name : "";
  // Lower-casing lets "Adwaita-Dark" match "-dark"; either suffix or the dark wish alone gives
  // dark.
  std::transform(theme.begin(), theme.end(), theme.begin(), [](unsigned char c) { return std::tolower(c); });
  return prefer_dark || theme.ends_with("-dark") || theme.ends_with(":dark") ? Theme::dark : Theme::light;
}

detail::WindowFacts GtkWebviewWindow::facts() const {
  detail::WindowFacts facts;
  GtkWidget* widget = GTK_WIDGET(window_);
  const int scale = gtk_widget_get_scale_factor(widget);
  facts.scale_factor = scale;
  facts.title = gtk_window_get_title(window_) ? gtk_window_get_title(window_) : "";
  int width = 0;
  int height = 0;
  // The size is logical and taken even before realization.
  gtk_window_get_size(window_, &width, &height);
  facts.inner.size = {extent(width, scale), extent(height, scale)};
  // Until the window has a surface, outer equals inner and both positions keep their defaults.
  facts.outer = facts.inner;
  if (GdkWindow* surface = gtk_widget_get_window(widget)) {
    int x = 0;
    int y = 0;
    gdk_window_get_origin(surface, &x, &y);
    facts.inner.position = {x * scale, y * scale};
    GdkRectangle frame{};
    // The frame extents include the window manager's decorations, so outer is at least as large as
    // inner once realized.
    gdk_window_get_frame_extents(surface, &frame);
    facts.outer = {{frame.x * scale, frame.y * scale}, {extent(frame.width, scale), extent(frame.height, scale)}};
    // With no monitor found, facts.monitor keeps its default.
    if (GdkMonitor* monitor = gdk_display_get_monitor_at_window(gdk_window_get_display(surface), surface)) {
      facts.monitor = monitor_facts(monitor);
    }
  }
  facts.focused = gtk_window_is_active(window_);
  facts.fullscreen = has_state(window_, GDK_WINDOW_STATE_FULLSCREEN);
  facts.maximized = gtk_window_is_maximized(window_);
  facts.minimized = has_state(window_, GDK_WINDOW_STATE_ICONIFIED);
  facts.resizable = gtk_window_get_resizable(window_);
  // GTK cannot be asked for these, so the settings speak; a window that cannot resize cannot
  // maximize either.
  facts.maximizable = settings_.maximizable && facts.resizable;
  facts.minimizable = settings_.minimizable;
  facts.closable = gtk_window_get_deletable(window_);
  facts.decorated = gtk_window_get_decorated(window_);
  facts.visible = gtk_widget_get_visible(widget);
  facts.enabled = gtk_widget_get_sensitive(widget);
  // Kept above either as asked at creation or as the window state now shows.
  facts.always_on_top = settings_.always_on_top || has_state(window_, GDK_WINDOW_STATE_ABOVE);
  facts.theme = current_theme(settings_);
  return facts;
}

detail::PhysicalRect GtkWebviewWindow::webview_bounds() const {
  GtkWidget* view = GTK_WIDGET(view_);
  const int scale = gtk_widget_get_scale_factor(view);
  GtkAllocation allocation{};
  gtk_widget_get_allocation(view, &allocation);
  // The allocation is relative to the window's own surface, which the content area starts.
  int x = 0;
  int y = 0;
  // The offset covers whatever sits above the view in the content box, e.g. a 24-pixel menu bar at
  // scale 2 puts the view at y 48.
  gtk_widget_translate_coordinates(view, GTK_WIDGET(window_), 0, 0, &x, &y);
  return {{x * scale, y * scale}, {extent(allocation.width, scale), extent(allocation.height, scale)}};
}

void GtkWebviewWindow::toggle_maximize() {
  if (gtk_window_is_maximized(window_)) {
    gtk_window_unmaximize(window_);
  } else {
    gtk_window_maximize(window_);
  }
}

Status GtkWebviewWindow::toggle_devtools() {
  WebKitSettings* web = webkit_web_view_get_settings(view_);
  // The extras were set at creation from settings.devtools, or from the build type when unset.
  if (!webkit_settings_get_enable_developer_extras(web)) {
    return make_error("the developer tools are turned off for the window `" + label_ + "`");
  }
  WebKitWebInspector* inspector = webkit_web_view_get_inspector(view_);
  // An inspector open in its own window is not attached but has a web view, so both cases close
  // it.
  if (webkit_web_inspector_is_attached(inspector) || webkit_web_inspector_get_web_view(inspector)) {
    webkit_web_inspector_close(inspector);
  } else {
    webkit_web_inspector_show(inspector);
  }
  return {};
}

void GtkWebviewWindow::watch_changes() {
  // Seeding the last values means the first notification reports only a real change; last_inner_
  // stays at its default, so the first configure event reports both size and place.
  last_scale_ = gtk_widget_get_scale_factor(GTK_WIDGET(window_));
  last_theme_ = current_theme(settings_);
  g_signal_connect(window_, "configure-event", G_CALLBACK(on_configure), this);
  g_signal_connect(window_, "focus-in-event", G_CALLBACK(on_focus_in), this);
  g_signal_connect(window_, "focus-out-event", G_CALLBACK(on_focus_out), this);
  g_signal_connect(window_, "notify::scale-factor", G_CALLBACK(on_scale_changed), this);
  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
  // These handlers sit on the shared desktop settings, so they are disconnected by this window's
  // pointer when it is destroyed.
  GtkSettings* desktop = gtk_settings_get_default();
  g_signal_connect(desktop, "notify::gtk-application-prefer-dark-theme", G_CALLBACK(on_theme_setting_changed), this);
  g_signal_connect(desktop, "notify::gtk-theme-name", G_CALLBACK(on_theme_setting_changed), this);
}

gboolean GtkWebviewWindow::on_configure(GtkWidget* widget, GdkEventConfigure* event, gpointer data) {
  auto* self = static_cast<GtkWebviewWindow*>(data);
  const int scale = gtk_widget_get_scale_factor(widget);
  const detail::PhysicalRect now{{event->x * scale, event->y * scale},
                                 {extent(event->width, scale), extent(event->height, scale)}};
  // Stores the new rectangle and keeps the previous one for the comparisons below.
  const detail::PhysicalRect before = std::exchange(self->last_inner_, now);
  if (now.size != before.size) {
    detail::WindowEvent resized(detail::WindowEvent::Kind::resized);
    resized.size = now.size;
    self->report(resized);
  }
  if (now.position != before.position) {
    detail::WindowEvent moved(detail::WindowEvent::Kind::moved);
    moved.position = now.position;
    self->report(moved);
  }
  // FALSE lets GTK's own configure handling go on.
  return FALSE;
}

gboolean GtkWebviewWindow::on_focus_in(GtkWidget*, GdkEvent*, gpointer data) {
  static_cast<GtkWebviewWindow*>(data)->report(detail::WindowEvent(detail::WindowEvent::Kind::focused));
  return FALSE;
}

gboolean GtkWebviewWindow::on_focus_out(GtkWidget*, GdkEvent*, gpointer data) {
  static_cast<GtkWebviewWindow*>(data)->report(detail::WindowEvent(detail::WindowEvent::Kind::unfocused));
  return FALSE;
}

void GtkWebviewWindow::on_scale_changed(GObject*, GParamSpec*, gpointer data) {
  auto* self = static_cast<GtkWebviewWindow*>(data);
  const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(self->window_));
  // The notification can come without a change; std::exchange records the new factor either way.
  if (scale == std::exchange(self->last_scale_, scale)) return;
  int width = 0;
  int height = 0;
  gtk_window_get_size(self->window_, &width, &height);
  detail::WindowEvent changed(detail::WindowEvent::Kind::scale_changed);
  // The size is given at the new factor, e.g. 800 by 600 logical at scale 2 gives 1600 by 1200.
  changed.size = {extent(width, scale), extent(height, scale)};
  changed.scale_factor = scale;
  self->report(changed);
}

void GtkWebviewWindow::on_theme_setting_changed(GObject*, GParamSpec*, gpointer data) {
  auto* self = static_cast<GtkWebviewWindow*>(data);
  const Theme theme = current_theme(self->settings_);
  // Both desktop settings lead here; a change that keeps the resulting theme, like one dark theme
  // for another, is not reported.
  if (theme == std::exchange(self->last_theme_, theme)) return;
  detail::WindowEvent changed(detail::WindowEvent::Kind::theme_changed);
  changed.theme = theme;
  self->report(changed);
}

// The page hears of it; the window closes as the user asked.
gboolean GtkWebviewWindow::on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  static_cast<GtkWebviewWindow*>(data)->report(detail::WindowEvent(detail::WindowEvent::Kind::close_requested));
  // FALSE lets GTK destroy the window, which runs on_destroy.
  return FALSE;
}

}  // namespace weft::linux_gtk
