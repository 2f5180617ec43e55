// Native menus on GTK: a GtkMenuBar built from weft::Menu, its shortcuts in an accel group of
// the window, placed at the top of the window's content box, above its web view.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "weft/menu.h"
#include "window_facts.h"

namespace weft::linux_gtk {

// What the items of one window's menu act on.
struct MenuActions {
  // A text item was chosen, by click or shortcut.
  std::function<void(const std::string& id)> item_chosen;
  // The predefined Quit item was chosen.
  std::function<void()> quit;
  // The About box's owner and the web view the edit items act on; either may be null.
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
};

struct GtkShortcut {
  guint key = 0;  // a GDK key value, letters in lower case as GTK's accel groups keep them
  GdkModifierType modifiers = GdkModifierType(0);
  bool operator==(const GtkShortcut&) const = default;
};

// The GTK shortcut of an accelerator text; nothing when the text is not a shortcut.
std::optional<GtkShortcut> gtk_shortcut(std::string_view accelerator);

// A new menu bar (not yet shown) with the menu's submenus and items in order; the shortcuts go
// into `shortcuts`, which the caller adds to the window.
GtkWidget* build_menu_bar(const Menu& menu, GtkAccelGroup* shortcuts, const MenuActions& actions);

// Shows the menu as the first child of the window's content box (which holds the web view), in
// place of the one the window showed before. Nothing else in the box is moved.
void set_menu_bar(GtkWindow* window, GtkBox* content, WebKitWebView* view, const Menu& menu, MenuActions actions);

// A context menu of these items over the widget, at a point of it (physical pixels) or at the
// pointer; it goes away by itself once closed.
void show_popup_menu(GtkWidget* anchor, const std::vector<MenuItem>& items, MenuActions actions,
                     std::optional<detail::PhysicalPoint> at);

// The About box: the metadata's title and text with an OK button; it closes itself when answered.
GtkWidget* show_about_dialog(GtkWindow* parent, const AboutMetadata& about);

}  // namespace weft::linux_gtk
