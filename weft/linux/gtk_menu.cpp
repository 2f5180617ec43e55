/*
 * Turns the application's menu descriptions into GTK widgets: a menu bar put at the top of a
 * window's content box, popup menus, and a simple about dialog. Items are built recursively, each
 * activatable one carrying a heap ItemAction that points to one MenuActions shared by the whole
 * menu; choosing it dispatches on the item kind to the host, the quit action, the about dialog or
 * a WebKit editing command. Shortcut text is parsed into GDK key values and modifiers and
 * registered with an accelerator group. A window records its installed bar and group as object
 * data, so set_menu_bar can take them down before building a replacement.
 */
#include "gtk_menu.h"

#include <array>
#include <cctype>
#include <memory>

#include "gtk_message_dialog.h"
#include "weft/accelerator.h"

namespace weft::linux_gtk {
namespace {

using Kind = MenuItem::Kind;

// The menu support's own items: GTK's usual texts (with mnemonics), shortcuts and, for the edit
// items, the editing command they perform in the page.
struct PredefinedItem {
  Kind kind;
  const char* text;
  std::string_view shortcut;
  const char* editing_command;
};

// Looked up by kind; text, check, separator and submenu items have no entry here, so predefined
// gives null for them.
constexpr std::array predefined_items{
    PredefinedItem{Kind::cut, "Cu_t", "Ctrl+X", WEBKIT_EDITING_COMMAND_CUT},
    PredefinedItem{Kind::copy, "_Copy", "Ctrl+C", WEBKIT_EDITING_COMMAND_COPY},
    PredefinedItem{Kind::paste, "_Paste", "Ctrl+V", WEBKIT_EDITING_COMMAND_PASTE},
    PredefinedItem{Kind::select_all, "Select _All", "Ctrl+A", WEBKIT_EDITING_COMMAND_SELECT_ALL},
    PredefinedItem{Kind::quit, "_Quit", "", nullptr},
    PredefinedItem{Kind::about, "_About", "", nullptr},
};

// Linear search over the short table; null when the kind has no entry.
const PredefinedItem* predefined(Kind kind) {
  for (const PredefinedItem& item : predefined_items) {
    if (item.kind == kind) return &item;
  }
  return nullptr;
}

struct NamedKey {
  std::string_view name;
  guint key;
};

constexpr std::array named_keys{
    NamedKey{"Enter", GDK_KEY_Return},  NamedKey{"Tab", GDK_KEY_Tab},
    NamedKey{"Space", GDK_KEY_space},   NamedKey{"Backspace", GDK_KEY_BackSpace},
    NamedKey{"Delete", GDK_KEY_Delete}, NamedKey{"Escape", GDK_KEY_Escape},
    NamedKey{"Up", GDK_KEY_Up},         NamedKey{"Down", GDK_KEY_Down},
    NamedKey{"Left", GDK_KEY_Left},     NamedKey{"Right", GDK_KEY_Right},
    NamedKey{"Home", GDK_KEY_Home},     NamedKey{"End", GDK_KEY_End},
    NamedKey{"PageUp", GDK_KEY_Page_Up}, NamedKey{"PageDown", GDK_KEY_Page_Down},
    NamedKey{"Insert", GDK_KEY_Insert},
};

// A single character maps to the keyval of its lower-case form, so "A" and "a" give the same key;
// named keys come from the table; "F5" gives GDK_KEY_F1 + 4. Anything else is 0, which
// gtk_shortcut refuses.
guint key_value(const std::string& key) {
  if (key.size() == 1) {
    return gdk_unicode_to_keyval(static_cast<guint32>(std::tolower(static_cast<unsigned char>(key[0]))));
  }
  for (const NamedKey& named : named_keys) {
    if (named.name == key) return named.key;
  }
  if (key[0] == 'F') return GDK_KEY_F1 + static_cast<guint>(std::stoi(key.substr(1))) - 1;
  return 0;
}

// What choosing one item does; freed with its signal connection.
struct ItemAction {
  std::shared_ptr<const MenuActions> actions;
  Kind kind;
  std::string id;
  AboutMetadata about;
};

void on_item_activated(GtkMenuItem*, gpointer data) {
  const auto* action = static_cast<const ItemAction*>(data);
  const MenuActions& actions = *action->actions;
  switch (action->kind) {
    case Kind::text:
    case Kind::check:
      if (actions.item_chosen) actions.item_chosen(action->id);
      return;
    case Kind::quit:
      if (actions.quit) actions.quit();
      return;
    case Kind::about:
      show_about_dialog(actions.window, action->about);
      return;
    case Kind::cut:
    case Kind::copy:
    case Kind::paste:
    case Kind::select_all:
      // Edit kinds all have a table entry, so predefined is not null here; without a view these
      // items do nothing.
      if (actions.view) webkit_web_view_execute_editing_command(actions.view, predefined(action->kind)->editing_command);
      return;
    case Kind::separator:
    case Kind::submenu:
      return;
  }
}

void connect_action(GtkWidget* widget, ItemAction action) {
  // The destroy notify deletes the ItemAction when the handler is disconnected or the widget goes,
  // so each item frees its own record.
  g_signal_connect_data(widget, "activate", G_CALLBACK(on_item_activated), new ItemAction(std::move(action)),
                        [](gpointer data, GClosure*) { delete static_cast<ItemAction*>(data); }, GConnectFlags(0));
}

// The icon beside the item's text; the item keeps its own copy of the pixels.
GtkWidget* icon_item(const MenuItem& item) {
  const MenuIcon& icon = *item.icon;
  GtkWidget* widget = gtk_menu_item_new();
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  GBytes* pixels = g_bytes_new(icon.rgba.data(), icon.rgba.size());
  // Rows are width * 4 bytes apart, matching tightly packed RGBA with alpha.
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(pixels, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
                                                static_cast<int>(icon.height), static_cast<int>(icon.width) * 4);
  // The pixbuf and then the image hold their own references, so these are dropped once passed on.
  g_bytes_unref(pixels);
  gtk_container_add(GTK_CONTAINER(box), gtk_image_new_from_pixbuf(pixbuf));
  g_object_unref(pixbuf);
  gtk_container_add(GTK_CONTAINER(box), gtk_label_new(item.text.c_str()));
  gtk_container_add(GTK_CONTAINER(widget), box);
  return widget;
}

bool has_icon(const MenuItem& item) {
  // Rejects an icon whose buffer does not match its size: a 16 by 16 icon needs exactly 1024
  // bytes, and anything else falls back to a plain text item.
  return item.icon && item.icon->width > 0 && item.icon->height > 0 &&
         item.icon->rgba.size() == static_cast<std::size_t>(item.icon->width) * item.icon->height * 4;
}

// A text the application gave is shown as it stands; the menu support's defaults carry mnemonics.
GtkWidget* create_item_widget(const MenuItem& item) {
  switch (item.kind) {
    case Kind::separator: return gtk_separator_menu_item_new();
    case Kind::check: {
      GtkWidget* widget = gtk_check_menu_item_new_with_label(item.text.c_str());
      gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget), item.checked);
      return widget;
    }
    case Kind::text:
      if (has_icon(item)) return icon_item(item);
      return gtk_menu_item_new_with_label(item.text.c_str());
    case Kind::submenu: return gtk_menu_item_new_with_label(item.text.c_str());
    default:
      // Only predefined kinds reach this branch, so the table lookup finds an entry; an empty text
      // takes the table's mnemonic text.
      if (item.text.empty()) return gtk_menu_item_new_with_mnemonic(predefined(item.kind)->text);
      return gtk_menu_item_new_with_label(item.text.c_str());
  }
}

GtkWidget* build_items(const std::vector<MenuItem>& items, GtkAccelGroup* shortcuts,
                       const std::shared_ptr<const MenuActions>& actions);

std::optional<GtkShortcut> item_shortcut(const MenuItem& item) {
  // An accelerator the application gave wins; one that fails to parse leaves the item with no
  // shortcut, not the predefined one.
  if (item.accelerator) return gtk_shortcut(*item.accelerator);
  if (const PredefinedItem* own = predefined(item.kind); own && !own->shortcut.empty()) {
    return gtk_shortcut(own->shortcut);
  }
  return std::nullopt;
}

GtkWidget* create_item(const MenuItem& item, GtkAccelGroup* shortcuts,
                       const std::shared_ptr<const MenuActions>& actions) {
  GtkWidget* widget = create_item_widget(item);
  // Separators take no sensitivity, shortcut or action.
  if (item.kind == Kind::separator) return widget;
  gtk_widget_set_sensitive(widget, item.enabled);
  if (item.kind == Kind::submenu) {
    // A submenu's items share the same accelerator group and actions as the menu that holds them.
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(widget), build_items(item.items, shortcuts, actions));
    return widget;
  }
  if (const std::optional<GtkShortcut> shortcut = item_shortcut(item)) {
    gtk_widget_add_accelerator(widget, "activate", shortcuts, shortcut->key, shortcut->modifiers, GTK_ACCEL_VISIBLE);
  }
  // Check items report through item_chosen like text items; their checked state is not sent.
  connect_action(widget, {actions, item.kind, item.id, item.about.value_or(AboutMetadata{})});
  return widget;
}

GtkWidget* build_items(const std::vector<MenuItem>& items, GtkAccelGroup* shortcuts,
                       const std::shared_ptr<const MenuActions>& actions) {
  GtkWidget* menu = gtk_menu_new();
  for (const MenuItem& item : items) gtk_menu_shell_append(GTK_MENU_SHELL(menu), create_item(item, shortcuts, actions));
  return menu;
}

// What a window's menu consists of, so a later menu can take its place.
struct InstalledMenu {
  GtkWidget* bar;
  GtkAccelGroup* shortcuts;
};

constexpr char installed_menu_key[] = "weft-installed-menu";

void remove_installed_menu(GtkWindow* window) {
  auto* installed = static_cast<InstalledMenu*>(g_object_get_data(G_OBJECT(window), installed_menu_key));
  if (!installed) return;
  // The items let go of their shortcuts as they go, so the group must outlive them.
  gtk_widget_destroy(installed->bar);
  gtk_window_remove_accel_group(window, installed->shortcuts);
}

}  // namespace

// Maps parsed modifiers to GDK masks, with Alt as MOD1. If the parsed accelerator is Ctrl+Shift
// and key "S", the result is the keyval of 's' with CONTROL and SHIFT set. An unknown key or a
// combination GTK calls invalid gives no shortcut.
std::optional<GtkShortcut> gtk_shortcut(std::string_view accelerator) {
  const std::optional<Accelerator> parsed = parse_accelerator(accelerator);
  if (!parsed) return std::nullopt;
  GtkShortcut shortcut;
  shortcut.key = key_value(parsed->key);
  int modifiers = 0;
  if (parsed->control) modifiers |= GDK_CONTROL_MASK;
  if (parsed->shift) modifiers |= GDK_SHIFT_MASK;
  if (parsed->alt) modifiers |= GDK_MOD1_MASK;
  if (parsed->super) modifiers |= GDK_SUPER_MASK;
  shortcut.modifiers = GdkModifierType(modifiers);
  if (shortcut.key == 0 || !gtk_accelerator_valid(shortcut.key, shortcut.modifiers)) return std::nullopt;
  return shortcut;
}

GtkWidget* build_menu_bar(const Menu& menu, GtkAccelGroup* shortcuts, const MenuActions& actions) {
  // One copy of the actions is shared by every item under this bar.
  const auto shared_actions = std::make_shared<const MenuActions>(actions);
  GtkWidget* bar = gtk_menu_bar_new();
  for (const Submenu& submenu : menu.submenus) {
    // Submenu titles get no action of their own; they only open their items.
    GtkWidget* title = gtk_menu_item_new_with_label(submenu.text.c_str());
    gtk_widget_set_sensitive(title, submenu.enabled);
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(title), build_items(submenu.items, shortcuts, shared_actions));
    gtk_menu_shell_append(GTK_MENU_SHELL(bar), title);
  }
  return bar;
}

void set_menu_bar(GtkWindow* window, GtkBox* content, WebKitWebView* view, const Menu& menu, MenuActions actions) {
  // Takes down the previous bar first, so repeated calls leave one bar and one group on the
  // window.
  remove_installed_menu(window);
  GtkAccelGroup* shortcuts = gtk_accel_group_new();
  // Set here so About items have this window as parent and edit items act on this view.
  actions.window = window;
  actions.view = view;
  GtkWidget* bar = build_menu_bar(menu, shortcuts, actions);
  gtk_box_pack_start(content, bar, FALSE, FALSE, 0);
  // Moved to the first place in the box, so the bar sits above the web view.
  gtk_box_reorder_child(content, bar, 0);
  gtk_widget_show_all(bar);
  gtk_window_add_accel_group(window, shortcuts);
  // The record keeps its own reference to the group, released with it.
  g_object_set_data_full(G_OBJECT(window), installed_menu_key, new InstalledMenu{bar, shortcuts},
                         [](gpointer data) {
                           auto* installed = static_cast<InstalledMenu*>(data);
                           g_object_unref(installed->shortcuts);
                           delete installed;
                         });
}

// The menu is destroyed once it has closed, after the chosen item has acted.
void show_popup_menu(GtkWidget* anchor, const std::vector<MenuItem>& items, MenuActions actions,
                     std::optional<detail::PhysicalPoint> at) {
  // The menu keeps the group, so the local reference is dropped once it is handed over.
  GtkAccelGroup* shortcuts = gtk_accel_group_new();
  GtkWidget* menu = build_items(items, shortcuts, std::make_shared<const MenuActions>(std::move(actions)));
  gtk_menu_set_accel_group(GTK_MENU(menu), shortcuts);
  g_object_unref(shortcuts);
  gtk_menu_attach_to_widget(GTK_MENU(menu), anchor, nullptr);
  // Destruction waits for an idle callback, outside the signal emission, so the menu is not torn
  // down while GTK still uses it.
  g_signal_connect(menu, "deactivate", G_CALLBACK(+[](GtkMenuShell* shell, gpointer) {
                     g_idle_add(+[](gpointer widget) -> gboolean {
                       gtk_widget_destroy(GTK_WIDGET(widget));
                       return G_SOURCE_REMOVE;
                     },
                                shell);
                   }),
                   nullptr);
  gtk_widget_show_all(menu);
  GdkWindow* surface = gtk_widget_get_window(anchor);
  // A position in physical pixels is divided by the scale factor and offset by the anchor's
  // allocation: at (300, 150) on scale 2 lands at allocation plus (150, 75). Without a position or
  // a realised anchor, the menu opens at the pointer.
  if (at && surface) {
    const int scale = gtk_widget_get_scale_factor(anchor);
    GtkAllocation allocation{};
    gtk_widget_get_allocation(anchor, &allocation);
    const GdkRectangle point{allocation.x + at->x / scale, allocation.y + at->y / scale, 1, 1};
    gtk_menu_popup_at_rect(GTK_MENU(menu), surface, &point, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST, nullptr);
  } else {
    gtk_menu_popup_at_pointer(GTK_MENU(menu), nullptr);
  }
}

// Destroys itself on any response; the returned widget is already shown, and no answer is
// reported.
GtkWidget* show_about_dialog(GtkWindow* parent, const AboutMetadata& about) {
  MessageDialog dialog;
  dialog.title = about_dialog_title(about);
  dialog.message = about_dialog_text(about);
  GtkWidget* widget = create_message_dialog(dialog, parent);
  g_signal_connect(widget, "response", G_CALLBACK(+[](GtkDialog* answered, gint, gpointer) {
                     gtk_widget_destroy(GTK_WIDGET(answered));
                   }),
                   nullptr);
  gtk_widget_show(widget);
  return widget;
}

}  // namespace weft::linux_gtk
