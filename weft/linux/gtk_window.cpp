#include "gtk_window.h"

#include <cmath>

#include "own_content_scheme_gtk.h"
#include "page_bridge_gtk.h"
#include "weft/own_content.h"

namespace weft::linux_gtk {
namespace {

int pixels(double logical) { return static_cast<int>(std::lround(logical)); }

// GTK 3 measures windows in logical pixels already and scales them by the monitor's factor.
void apply_geometry(GtkWindow* window, const WindowSettings& settings) {
  gtk_window_set_default_size(window, pixels(settings.width), pixels(settings.height));
  GdkGeometry geometry{};
  int hints = 0;
  if (settings.min_width || settings.min_height) {
    geometry.min_width = pixels(settings.min_width.value_or(0.0));
    geometry.min_height = pixels(settings.min_height.value_or(0.0));
    hints |= GDK_HINT_MIN_SIZE;
  }
  if (settings.max_width || settings.max_height) {
    geometry.max_width = settings.max_width ? pixels(*settings.max_width) : G_MAXSHORT;
    geometry.max_height = settings.max_height ? pixels(*settings.max_height) : G_MAXSHORT;
    hints |= GDK_HINT_MAX_SIZE;
  }
  if (hints) gtk_window_set_geometry_hints(window, nullptr, &geometry, static_cast<GdkWindowHints>(hints));
  if (settings.center) {
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  } else if (settings.x && settings.y) {
    gtk_window_move(window, pixels(*settings.x), pixels(*settings.y));
  }
}

void apply_window_settings(GtkWindow* window, const WindowSettings& settings) {
  gtk_window_set_title(window, settings.title.c_str());
  apply_geometry(window, settings);
  gtk_window_set_resizable(window, settings.resizable);
  gtk_window_set_decorated(window, settings.decorations);
  gtk_window_set_deletable(window, settings.closable);
  gtk_window_set_keep_above(window, settings.always_on_top);
  gtk_window_set_keep_below(window, settings.always_on_bottom);
  gtk_window_set_skip_taskbar_hint(window, settings.skip_taskbar);
  gtk_window_set_accept_focus(window, settings.focusable);
  gtk_window_set_focus_on_map(window, settings.focus);
  if (settings.visible_on_all_workspaces) gtk_window_stick(window);
  if (settings.maximized) gtk_window_maximize(window);
  if (settings.fullscreen) gtk_window_fullscreen(window);
}

// The window keeps its icon, so the pixels are copied: the icon only views them. An icon whose
// pixels do not fill its size is left out.
void set_window_icon(GtkWindow* window, const Icon& icon) {
  const std::size_t row = static_cast<std::size_t>(icon.width) * 4;
  if (icon.width == 0 || icon.height == 0 || icon.rgba.size() != row * icon.height) return;
  GBytes* pixels = g_bytes_new(icon.rgba.data(), icon.rgba.size());
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(pixels, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
                                                static_cast<int>(icon.height), static_cast<int>(row));
  g_bytes_unref(pixels);
  gtk_window_set_icon(window, pixbuf);
  g_object_unref(pixbuf);
}

void apply_webview_settings(WebKitWebView* view, const WindowSettings& settings) {
  WebKitSettings* web = webkit_web_view_get_settings(view);
#ifdef NDEBUG
  constexpr bool debug_build = false;
#else
  constexpr bool debug_build = true;
#endif
  webkit_settings_set_enable_developer_extras(web, settings.devtools.value_or(debug_build));
  webkit_settings_set_enable_javascript(web, !settings.javascript_disabled);
  // A page that leaves is gone for the host, listeners and all; one kept in the back-forward
  // cache would come back without them.
  webkit_settings_set_enable_page_cache(web, FALSE);
  if (settings.user_agent) webkit_settings_set_user_agent(web, settings.user_agent->c_str());
  if (settings.background_color) {
    const Color& color = *settings.background_color;
    const GdkRGBA rgba{color.red / 255.0, color.green / 255.0, color.blue / 255.0, color.alpha / 255.0};
    webkit_web_view_set_background_color(view, &rgba);
  }
}

}  // namespace

std::unique_ptr<GtkWebviewWindow> GtkWebviewWindow::create(const WindowSettings& settings,
                                                           const detail::WindowContent& content,
                                                           WebKitWebContext* context, detail::BackendHost& host,
                                                           std::function<void()> on_destroyed) {
  std::unique_ptr<GtkWebviewWindow> window(new GtkWebviewWindow(settings, host, std::move(on_destroyed)));
  window->window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  apply_window_settings(window->window_, settings);
  set_window_icon(window->window_, content.icon);

  // Each view has a content manager of its own, so its message handler hears only its pages.
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  window->view_ = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", manager, nullptr));
  g_object_unref(manager);
  apply_webview_settings(window->view_, settings);
  set_own_content_policy(window->view_, content.content_security_policy);
  install_page_bridge(window->view_, host, {settings.label, settings.label, content.user_scripts});
  // With the window's own drag-and-drop handling off nothing intercepts drops: the web view
  // hands them to the page. The view is packed once, before its first load: taking it out of
  // its parent later would unrealize it and its page's drawing surface mid-load.
  window->content_ = GTK_BOX(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0));
  gtk_box_pack_end(window->content_, GTK_WIDGET(window->view_), TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(window->window_), GTK_WIDGET(window->content_));
  g_signal_connect(window->window_, "destroy", G_CALLBACK(on_destroy), window.get());
  g_signal_connect(window->view_, "load-changed", G_CALLBACK(on_load_changed), window.get());
  g_signal_connect(window->view_, "notify::uri", G_CALLBACK(on_uri_changed), window.get());
  g_signal_connect(window->view_, "web-process-terminated", G_CALLBACK(on_web_process_terminated), window.get());
  window->watch_changes();

  webkit_web_view_load_uri(window->view_, content.url.c_str());
  gtk_widget_show(GTK_WIDGET(window->view_));
  gtk_widget_show(GTK_WIDGET(window->content_));
  if (settings.visible) gtk_widget_show(GTK_WIDGET(window->window_));
  if (settings.visible && settings.focus) gtk_window_present(window->window_);
  return window;
}

GtkWebviewWindow::~GtkWebviewWindow() {
  if (!window_) return;
  GtkWindow* window = std::exchange(window_, nullptr);
  content_ = nullptr;
  g_signal_handlers_disconnect_by_data(window, this);
  g_signal_handlers_disconnect_by_data(gtk_settings_get_default(), this);
  g_signal_handlers_disconnect_by_data(std::exchange(view_, nullptr), this);
  gtk_widget_destroy(GTK_WIDGET(window));
}

void GtkWebviewWindow::on_destroy(GtkWidget*, gpointer data) {
  auto* self = static_cast<GtkWebviewWindow*>(data);
  g_signal_handlers_disconnect_by_data(self->view_, self);
  g_signal_handlers_disconnect_by_data(gtk_settings_get_default(), self);
  self->window_ = nullptr;
  self->content_ = nullptr;
  self->view_ = nullptr;
  self->host_.on_page_unloaded(self->label_);
  // The callback drops this window, so it runs from a copy.
  if (std::function<void()> destroyed = self->on_destroyed_) destroyed();
}

// A committed load has replaced the page that was shown (the first one replaces nothing, which
// the host takes in its stride).
void GtkWebviewWindow::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* self = static_cast<GtkWebviewWindow*>(data);
  if (event == WEBKIT_LOAD_COMMITTED) self->host_.on_page_unloaded(self->label_);
}

// The view's address moves when a load starts, is redirected, commits or fails, and when the page
// moves within its document; the core decides page messages against it.
void GtkWebviewWindow::on_uri_changed(WebKitWebView* view, GParamSpec*, gpointer data) {
  auto* self = static_cast<GtkWebviewWindow*>(data);
  const char* uri = webkit_web_view_get_uri(view);
  self->host_.on_page_address(self->label_, uri ? uri : "");
}

void GtkWebviewWindow::on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
  auto* self = static_cast<GtkWebviewWindow*>(data);
  self->host_.on_page_unloaded(self->label_);
}

void GtkWebviewWindow::eval(const std::string& script) {
  webkit_web_view_evaluate_javascript(view_, script.data(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

std::optional<std::string> GtkWebviewWindow::url() const {
  const char* uri = webkit_web_view_get_uri(view_);
  if (!uri) return std::nullopt;
  return std::string(uri);
}

void GtkWebviewWindow::show() { gtk_widget_show(GTK_WIDGET(window_)); }

void GtkWebviewWindow::unminimize() { gtk_window_deiconify(window_); }

void GtkWebviewWindow::focus() { gtk_window_present(window_); }

}  // namespace weft::linux_gtk
