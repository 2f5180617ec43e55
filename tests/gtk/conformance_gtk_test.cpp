// The backend conformance suite on the GTK backend under a display, acting as its user does: on
// the windows, dialogs, menus and web views on screen.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "app_core.h"
#include "conformance/backend_driver.h"
#include "gtk_wait.h"
#include "weft/native_platform.h"

namespace conformance {
namespace {

// Takes the first WebKit web view found in the window's widget tree; a null window gives null
// without a search.
GtkWidget* web_view_in(GtkWindow* window) {
  return window ? gtk_test::find_widget(GTK_WIDGET(window), [](GtkWidget* widget) { return WEBKIT_IS_WEB_VIEW(widget); })
                : nullptr;
}

// Menu items live in the bar and, below it, in their submenus, which are not the bar's children.
GtkWidget* menu_item_labelled(GtkWidget* root, std::string_view text) {
  // A menu item either matches by its own label or hands the search to its submenu; the result is
  // final for this item.
  if (GTK_IS_MENU_ITEM(root)) {
    const char* label = gtk_menu_item_get_label(GTK_MENU_ITEM(root));
    if (label && text == label) return root;
    if (GtkWidget* submenu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(root))) return menu_item_labelled(submenu, text);
    return nullptr;
  }
  // Leaves that are neither menu items nor containers end this branch of the search.
  if (!GTK_IS_CONTAINER(root)) return nullptr;
  for (GtkWidget* child : gtk_test::children_of(root)) {
    if (GtkWidget* found = menu_item_labelled(child, text)) return found;
  }
  return nullptr;
}

// Only visible message dialogs count, compared by their "text" property; the search stops at the
// first match.
GtkWidget* message_dialog_showing(std::string_view message) {
  GtkWidget* found = nullptr;
  GList* list = gtk_window_list_toplevels();
  for (GList* entry = list; entry && !found; entry = entry->next) {
    if (!GTK_IS_MESSAGE_DIALOG(entry->data) || !gtk_widget_get_visible(GTK_WIDGET(entry->data))) continue;
    gchar* text = nullptr;
    // g_object_get hands back a copy of the text, freed below whether or not it matched.
    g_object_get(entry->data, "text", &text, nullptr);
    if (text && message == text) found = GTK_WIDGET(entry->data);
    g_free(text);
  }
  // Only the list is freed; the toplevel windows in it are left alone.
  g_list_free(list);
  return found;
}

// Finds every window by its title, which the suite sets to the window's label.
class GtkDriver final : public BackendDriver {
 public:
  weft::Platform platform() override { return weft::native_platform(); }
  // The suite pumps the loop itself, so the core is told the loop is ready as the loop would.
  void start(const weft::App& app) override { weft::detail::core_of(app.handle()).on_loop_ready(); }
  bool run_until(const std::function<bool()>& done, std::chrono::milliseconds limit) override {
    return gtk_test::iterate_until(done, limit);
  }
  // Asks the window to close as its close button would; nothing happens when no window has that
  // title.
  void close_window(const weft::App&, std::string_view label) override {
    if (GtkWindow* window = gtk_test::toplevel_titled(label)) gtk_window_close(window);
  }
  bool press_dialog_button(const weft::App&, std::string_view message, std::string_view button) override {
    GtkWidget* dialog = message_dialog_showing(message);
    // The button is found by its text, so the suite's labels such as "Yes" and "No" reach the
    // dialog's own buttons.
    GtkWidget* pressed = dialog ? gtk_test::find_button(dialog, std::string(button)) : nullptr;
    if (!pressed) return false;
    gtk_button_clicked(GTK_BUTTON(pressed));
    return true;
  }
  bool choose_menu_item(const weft::App&, std::string_view window, std::string_view text) override {
    GtkWindow* toplevel = gtk_test::toplevel_titled(window);
    // The item is searched from the window itself, so the menu bar inside it and its submenus are
    // covered.
    GtkWidget* item = toplevel ? menu_item_labelled(GTK_WIDGET(toplevel), text) : nullptr;
    if (!item) return false;
    gtk_menu_item_activate(GTK_MENU_ITEM(item));
    return true;
  }
  // The web view label doubles as the window title, as in the suite's declared windows.
  bool finish_loading(const weft::App&, std::string_view webview) override {
    GtkWidget* view = web_view_in(gtk_test::toplevel_titled(webview));
    return view && run_until([&] { return !webkit_web_view_is_loading(WEBKIT_WEB_VIEW(view)); },
                             std::chrono::seconds(10));
  }
  bool reload_page(const weft::App& app, std::string_view webview) override {
    GtkWidget* view = web_view_in(gtk_test::toplevel_titled(webview));
    // Any load in progress is waited out first, so that the loading flag seen after the reload
    // belongs to the reload and not to the first page.
    if (!view || !finish_loading(app, webview)) return false;
    WebKitWebView* web_view = WEBKIT_WEB_VIEW(view);
    webkit_web_view_reload(web_view);
    return run_until([&] { return !webkit_web_view_is_loading(web_view); }, std::chrono::seconds(10));
  }
  bool navigate(const weft::App& app, std::string_view webview, std::string_view url) override {
    GtkWidget* view = web_view_in(gtk_test::toplevel_titled(webview));
    // As with a reload, the first load ends before the new address is asked for, so the wait below
    // tracks only this navigation.
    if (!view || !finish_loading(app, webview)) return false;
    WebKitWebView* web_view = WEBKIT_WEB_VIEW(view);
    webkit_web_view_load_uri(web_view, std::string(url).c_str());
    return run_until([&] { return !webkit_web_view_is_loading(web_view); }, std::chrono::seconds(10));
  }
};

}  // namespace

// Defined before the suite header is included below, as that header requires.
std::unique_ptr<BackendDriver> make_backend_driver() { return std::make_unique<GtkDriver>(); }

}  // namespace conformance

#include "conformance/backend_conformance_suite.h"
