/*
 * Publishes a tray icon on the session bus through the StatusNotifierItem and dbusmenu interfaces.
 * create opens a private connection, numbers the menu and exports both objects; export_objects
 * then takes a per-icon bus name and registers with each StatusNotifierWatcher that appears. Hosts
 * read properties and call methods through static callbacks that turn the user data back into the
 * object, and update swaps in a new state, renumbers the menu and emits change signals.
 * menu_items_ maps dbusmenu numbers to items inside state_.menu, so it must be rebuilt whenever
 * state_ changes.
 */
#include "status_notifier_item.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <unistd.h>

#include <atomic>
#include <vector>

namespace weft::linux_gtk {
namespace {

// Object paths for the item and its menu; the item's Menu property points hosts at the second.
constexpr char item_path[] = "/StatusNotifierItem";
constexpr char menu_path[] = "/MenuBar";
constexpr char item_interface[] = "org.kde.StatusNotifierItem";
constexpr char menu_interface[] = "com.canonical.dbusmenu";
constexpr char watcher_name[] = "org.kde.StatusNotifierWatcher";

// Introspection data for both interfaces, parsed by interfaces(); export_objects takes the item
// interface as the first entry and the menu as the second.
constexpr char introspection[] = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
  <interface name="com.canonical.dbusmenu">
    <property name="Version" type="u" access="read"/>
    <property name="TextDirection" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="IconThemePath" type="as" access="read"/>
    <method name="GetLayout">
      <arg name="parentId" type="i" direction="in"/><arg name="recursionDepth" type="i" direction="in"/>
      <arg name="propertyNames" type="as" direction="in"/>
      <arg name="revision" type="u" direction="out"/><arg name="layout" type="(ia{sv}av)" direction="out"/>
    </method>
    <method name="GetGroupProperties">
      <arg name="ids" type="ai" direction="in"/><arg name="propertyNames" type="as" direction="in"/>
      <arg name="properties" type="a(ia{sv})" direction="out"/>
    </method>
    <method name="GetProperty">
      <arg name="id" type="i" direction="in"/><arg name="name" type="s" direction="in"/>
      <arg name="value" type="v" direction="out"/>
    </method>
    <method name="Event">
      <arg name="id" type="i" direction="in"/><arg name="eventId" type="s" direction="in"/>
      <arg name="data" type="v" direction="in"/><arg name="timestamp" type="u" direction="in"/>
    </method>
    <method name="EventGroup">
      <arg name="events" type="a(isvu)" direction="in"/><arg name="idErrors" type="ai" direction="out"/>
    </method>
    <method name="AboutToShow">
      <arg name="id" type="i" direction="in"/><arg name="needUpdate" type="b" direction="out"/>
    </method>
    <method name="AboutToShowGroup">
      <arg name="ids" type="ai" direction="in"/>
      <arg name="updatesNeeded" type="ai" direction="out"/><arg name="idErrors" type="ai" direction="out"/>
    </method>
    <signal name="LayoutUpdated"><arg name="revision" type="u"/><arg name="parent" type="i"/></signal>
    <signal name="ItemsPropertiesUpdated">
      <arg name="updatedProps" type="a(ia{sv})"/><arg name="removedProps" type="a(ias)"/>
    </signal>
  </interface>
</node>)xml";

GDBusNodeInfo* interfaces() {
  // Parsed on first use and kept for the rest of the process, shared by every icon.
  static GDBusNodeInfo* const info = g_dbus_node_info_new_for_xml(introspection, nullptr);
  return info;
}

// The pixels as the protocol carries them: 32-bit ARGB words in network byte order.
GVariant* pixmaps(const std::optional<MenuIcon>& icon) {
  GVariantBuilder list;
  g_variant_builder_init(&list, G_VARIANT_TYPE("a(iiay)"));
  // With no icon, or a buffer that is not exactly width × height × 4 bytes, the list stays empty
  // instead of carrying a malformed image.
  if (icon && icon->rgba.size() == static_cast<std::size_t>(icon->width) * icon->height * 4) {
    std::vector<std::uint8_t> argb(icon->rgba.size());
    // Each RGBA pixel is rotated to ARGB: bytes 10 20 30 FF become FF 10 20 30, which read as a
    // big-endian word give alpha, then red, green and blue.
    for (std::size_t at = 0; at < argb.size(); at += 4) {
      argb[at] = icon->rgba[at + 3];
      argb[at + 1] = icon->rgba[at];
      argb[at + 2] = icon->rgba[at + 1];
      argb[at + 3] = icon->rgba[at + 2];
    }
    // The builder takes the floating array, so nothing here needs releasing.
    GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb.data(), argb.size(), 1);
    g_variant_builder_add(&list, "(ii@ay)", static_cast<int>(icon->width), static_cast<int>(icon->height), bytes);
  }
  return g_variant_builder_end(&list);
}

// A menu item's icon as dbusmenu wants it: PNG bytes.
GVariant* png_icon(const MenuIcon& icon) {
  // The pixbuf is 8-bit RGB with alpha and rows of width × 4 bytes, matching the rgba layout; it
  // holds its own reference to the bytes, so dropping this one right away is allowed.
  GBytes* pixels = g_bytes_new(icon.rgba.data(), icon.rgba.size());
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(pixels, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
                                                static_cast<int>(icon.height), static_cast<int>(icon.width) * 4);
  g_bytes_unref(pixels);
  gchar* png = nullptr;
  gsize size = 0;
  const gboolean saved = gdk_pixbuf_save_to_buffer(pixbuf, &png, &size, "png", nullptr, nullptr);
  g_object_unref(pixbuf);
  // On a failed encoding menu_item_properties leaves icon-data out.
  if (!saved) return nullptr;
  GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, png, size, 1);
  g_free(png);
  return bytes;
}

// Items without text get a default English label by kind; any other kind without text gets an
// empty label.
std::string item_label(const MenuItem& item) {
  if (!item.text.empty()) return item.text;
  switch (item.kind) {
    case MenuItem::Kind::quit: return "Quit";
    case MenuItem::Kind::about: return "About";
    case MenuItem::Kind::cut: return "Cut";
    case MenuItem::Kind::copy: return "Copy";
    case MenuItem::Kind::paste: return "Paste";
    case MenuItem::Kind::select_all: return "Select All";
    default: return "";
  }
}

// Numbers items depth-first from 1, each submenu's children right after it: [A, Sub[B, C], D]
// gives A=1, Sub=2, B=3, C=4, D=5, leaving 0 for the root.
void number_items(const std::vector<MenuItem>& items, std::map<int, const MenuItem*>& numbers) {
  for (const MenuItem& item : items) {
    numbers.emplace(static_cast<int>(numbers.size()) + 1, &item);
    if (item.kind == MenuItem::Kind::submenu) number_items(item.items, numbers);
  }
}

// Shared by every icon in the process, so each one gets its own bus name suffix.
std::atomic<unsigned> next_item_number{1};

}  // namespace

Result<std::unique_ptr<StatusNotifierItem>> StatusNotifierItem::create(const detail::TrayIconState& state,
                                                                       Handlers handlers) {
  // Allocated before export because the bus callbacks keep this address as their user data; the
  // object must not move afterwards.
  std::unique_ptr<StatusNotifierItem> item(new StatusNotifierItem(state, std::move(handlers)));
  GError* error = nullptr;
  // A connection of its own, not the process's shared one: it goes with the icon, and it
  // follows the session bus named now.
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (address) {
    item->bus_ = g_dbus_connection_new_for_address_sync(
        address,
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                             G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    g_free(address);
  }
  // Whether the address lookup or the connection failed, error holds the reason.
  if (!item->bus_) {
    const std::string message = std::string("the tray needs the session bus: ") + error->message;
    g_error_free(error);
    return make_error(message);
  }
  // Numbered before export, so the first GetLayout already finds every item.
  item->renumber_menu();
  if (Status exported = item->export_objects(); !exported) return exported.error();
  return item;
}

Status StatusNotifierItem::export_objects() {
  // No set_property entry: every property on both interfaces is read-only.
  static const GDBusInterfaceVTable item_table{on_item_method, on_item_property, nullptr, {}};
  static const GDBusInterfaceVTable menu_table{on_menu_method, on_menu_property, nullptr, {}};
  GError* error = nullptr;
  // The menu is registered only once the item is, so one error variable serves both steps.
  item_object_ = g_dbus_connection_register_object(bus_, item_path, interfaces()->interfaces[0], &item_table, this,
                                                   nullptr, &error);
  if (item_object_ != 0) {
    menu_object_ = g_dbus_connection_register_object(bus_, menu_path, interfaces()->interfaces[1], &menu_table, this,
                                                     nullptr, &error);
  }
  if (menu_object_ == 0) {
    const std::string message = std::string("the tray icon could not be offered on the bus: ") + error->message;
    g_error_free(error);
    return make_error(message);
  }
  // Process id plus the shared counter, e.g. org.kde.StatusNotifierItem-4242-1 for the first icon
  // of process 4242, so icons in one process and across processes do not clash.
  bus_name_ = "org.kde.StatusNotifierItem-" + std::to_string(::getpid()) + "-" + std::to_string(next_item_number++);
  // Ownership is requested without waiting or callbacks; registering with the watcher goes ahead
  // on this name either way.
  name_id_ = g_bus_own_name_on_connection(bus_, bus_name_.c_str(), G_BUS_NAME_OWNER_FLAGS_NONE, nullptr, nullptr,
                                          nullptr, nullptr);
  // Registered now and again with every watcher that appears later (a tray that restarts).
  watcher_id_ = g_bus_watch_name_on_connection(
      bus_, watcher_name, G_BUS_NAME_WATCHER_FLAGS_NONE,
      +[](GDBusConnection*, const gchar*, const gchar*, gpointer data) {
        // Runs whenever the watcher name gains an owner, including once at the start if it already
        // has one.
        static_cast<StatusNotifierItem*>(data)->register_with_watcher();
      },
      nullptr, this, nullptr);
  return {};
}

void StatusNotifierItem::register_with_watcher() {
  // Sent without a reply handler; the outcome is not awaited.
  g_dbus_connection_call(bus_, watcher_name, "/StatusNotifierWatcher", watcher_name, "RegisterStatusNotifierItem",
                         g_variant_new("(s)", bus_name_.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
                         nullptr, nullptr);
}

StatusNotifierItem::~StatusNotifierItem() {
  // Everything below was set up on bus_, so without it there is nothing to undo.
  if (!bus_) return;
  // Torn down in reverse: stop watching and give up the name before unregistering the objects.
  if (watcher_id_ != 0) g_bus_unwatch_name(watcher_id_);
  if (name_id_ != 0) g_bus_unown_name(name_id_);
  if (menu_object_ != 0) g_dbus_connection_unregister_object(bus_, menu_object_);
  if (item_object_ != 0) g_dbus_connection_unregister_object(bus_, item_object_);
  // Flushed so queued messages, such as the name release, go out before the last reference is
  // dropped.
  g_dbus_connection_flush_sync(bus_, nullptr, nullptr);
  g_object_unref(bus_);
}

// The pointers in menu_items_ point into state_.menu, so this must run after each change to
// state_.
void StatusNotifierItem::renumber_menu() {
  menu_items_.clear();
  if (state_.menu) number_items(*state_.menu, menu_items_);
}

void StatusNotifierItem::emit_item_signal(const char* name, GVariant* arguments) {
  g_dbus_connection_emit_signal(bus_, nullptr, item_path, item_interface, name, arguments, nullptr);
}

Status StatusNotifierItem::update(const detail::TrayIconState& state) {
  // before keeps the old state only to decide which signals to send.
  const detail::TrayIconState before = std::exchange(state_, state);
  renumber_menu();
  // Icon and tooltip are announced on every update; title and status only when they changed.
  emit_item_signal("NewIcon");
  emit_item_signal("NewToolTip");
  if (before.title != state_.title) emit_item_signal("NewTitle");
  if (before.visible != state_.visible) {
    emit_item_signal("NewStatus", g_variant_new("(s)", state_.visible ? "Active" : "Passive"));
  }
  // The revision goes up on each update and the whole menu, from root 0, is declared changed.
  g_dbus_connection_emit_signal(bus_, nullptr, menu_path, menu_interface, "LayoutUpdated",
                                g_variant_new("(ui)", ++menu_revision_, 0), nullptr);
  return {};
}

GVariant* StatusNotifierItem::item_property(std::string_view name) const {
  if (name == "Category") return g_variant_new_string("ApplicationStatus");
  if (name == "Id") return g_variant_new_string(state_.id.c_str());
  if (name == "Title") return g_variant_new_string(state_.title.value_or("").c_str());
  if (name == "Status") return g_variant_new_string(state_.visible ? "Active" : "Passive");
  if (name == "WindowId") return g_variant_new_int32(0);
  // The icon travels only as pixels, so every named icon stays empty.
  if (name == "IconName" || name == "OverlayIconName" || name == "AttentionIconName") return g_variant_new_string("");
  if (name == "IconPixmap") return pixmaps(state_.icon);
  if (name == "ToolTip") {
    // Of the tooltip's icon name, image, title and body, only the title is filled.
    return g_variant_new("(s@a(iiay)ss)", "", pixmaps(std::nullopt), state_.tooltip.value_or("").c_str(), "");
  }
  // True only when there is a menu and menu_on_left_click asks for it.
  if (name == "ItemIsMenu") return g_variant_new_boolean(state_.menu && state_.menu_on_left_click);
  // Without a menu the path points at an object that is never exported.
  if (name == "Menu") return g_variant_new_object_path(state_.menu ? menu_path : "/NO_DBUSMENU");
  return nullptr;
}

GVariant* StatusNotifierItem::on_item_property(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                               const gchar* property, GError**, gpointer data) {
  return static_cast<StatusNotifierItem*>(data)->item_property(property);
}

void StatusNotifierItem::on_item_method(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                        const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                                        gpointer data) {
  auto* self = static_cast<StatusNotifierItem*>(data);
  const std::string name = method;
  int x = 0;
  int y = 0;
  // ContextMenu, Activate and SecondaryActivate carry (ii); Scroll's arguments are not read.
  if (name != "Scroll") g_variant_get(parameters, "(ii)", &x, &y);
  // Answering releases the call and its parameters.
  g_dbus_method_invocation_return_value(invocation, nullptr);
  if (name == "Scroll") return;
  // Activate keeps the button TrayEvent starts with; SecondaryActivate becomes middle and
  // ContextMenu right.
  detail::TrayEvent event;
  event.position = {x, y};
  if (name == "SecondaryActivate") event.button = detail::TrayEvent::Button::middle;
  if (name == "ContextMenu") event.button = detail::TrayEvent::Button::right;
  // The handler may remove this very icon, so it runs last.
  if (self->handlers_.clicked) self->handlers_.clicked(event);
}

// Builds the a{sv} for one number: 0 is the root and gets only children-display, and a number not
// in menu_items_ gives an empty dictionary.
GVariant* StatusNotifierItem::menu_item_properties(int id) const {
  GVariantBuilder properties;
  g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
  const auto found = menu_items_.find(id);
  if (id == 0) g_variant_builder_add(&properties, "{sv}", "children-display", g_variant_new_string("submenu"));
  if (found != menu_items_.end()) {
    const MenuItem& item = *found->second;
    // Separators get no label or enabled flag.
    if (item.kind == MenuItem::Kind::separator) {
      g_variant_builder_add(&properties, "{sv}", "type", g_variant_new_string("separator"));
    } else {
      g_variant_builder_add(&properties, "{sv}", "label", g_variant_new_string(item_label(item).c_str()));
      g_variant_builder_add(&properties, "{sv}", "enabled", g_variant_new_boolean(item.enabled));
    }
    if (item.kind == MenuItem::Kind::check) {
      g_variant_builder_add(&properties, "{sv}", "toggle-type", g_variant_new_string("checkmark"));
      // toggle-state is 1 for checked and 0 for unchecked.
      g_variant_builder_add(&properties, "{sv}", "toggle-state", g_variant_new_int32(item.checked ? 1 : 0));
    }
    if (item.kind == MenuItem::Kind::submenu) {
      g_variant_builder_add(&properties, "{sv}", "children-display", g_variant_new_string("submenu"));
    }
    // The same size check as the tray pixmap, plus a nonzero width.
    if (item.icon && item.icon->rgba.size() == static_cast<std::size_t>(item.icon->width) * item.icon->height * 4 &&
        item.icon->width > 0) {
      if (GVariant* png = png_icon(*item.icon)) g_variant_builder_add(&properties, "{sv}", "icon-data", png);
    }
  }
  return g_variant_builder_end(&properties);
}

// (id, properties, children): the item's children follow it in the numbering, so they are the
// numbers after it whose parent it is.
GVariant* StatusNotifierItem::menu_layout(int id, int depth) const {
  GVariantBuilder children;
  g_variant_builder_init(&children, G_VARIANT_TYPE("av"));
  const std::vector<MenuItem>* items = nullptr;
  if (id == 0 && state_.menu) {
    items = &*state_.menu;
  } else if (const auto found = menu_items_.find(id);
             found != menu_items_.end() && found->second->kind == MenuItem::Kind::submenu) {
    items = &found->second->items;
  }
  // With A=1, Sub=2, B=3, C=4, D=5, menu_layout(0, -1) gives A, Sub and D as children, with B and
  // C nested under Sub; a negative depth stays -1 and means unlimited, while depth 1 gives one
  // level, since its children are built with depth 0.
  if (items && depth != 0) {
    for (const auto& [number, item] : menu_items_) {
      for (const MenuItem& child : *items) {
        // Children are matched by address within the parent's vector and come out in number order.
        if (&child == item) g_variant_builder_add(&children, "v", menu_layout(number, depth < 0 ? -1 : depth - 1));
      }
    }
  }
  return g_variant_new("(i@a{sv}av)", id, menu_item_properties(id), &children);
}

void StatusNotifierItem::menu_event(int id, std::string_view event) {
  // Any event other than clicked is ignored.
  if (event != "clicked") return;
  const auto found = menu_items_.find(id);
  if (found == menu_items_.end()) return;
  // Copied so a handler that replaces the state, and with it this item, leaves no dangling
  // reference.
  const MenuItem item = *found->second;
  if (!item.enabled) return;
  // Quit items call quit and text and check items report their own id; disabled items and every
  // other kind do nothing.
  if (item.kind == MenuItem::Kind::quit) {
    if (handlers_.quit) handlers_.quit();
  } else if ((item.kind == MenuItem::Kind::text || item.kind == MenuItem::Kind::check) && handlers_.item_chosen) {
    handlers_.item_chosen(item.id);
  }
}

void StatusNotifierItem::on_menu_method(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                        const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                                        gpointer data) {
  auto* self = static_cast<StatusNotifierItem*>(data);
  const std::string_view name = method;
  if (name == "GetLayout") {
    gint32 parent = 0;
    gint32 depth = -1;
    // The property-name filter is not read; every property is sent.
    g_variant_get(parameters, "(ii^a&s)", &parent, &depth, nullptr);
    g_dbus_method_invocation_return_value(
        invocation, g_variant_new("(u@(ia{sv}av))", self->menu_revision_, self->menu_layout(parent, depth)));
    return;
  }
  if (name == "GetGroupProperties") {
    GVariantIter* ids = nullptr;
    g_variant_get(parameters, "(ai^a&s)", &ids, nullptr);
    GVariantBuilder list;
    g_variant_builder_init(&list, G_VARIANT_TYPE("a(ia{sv})"));
    gint32 id = 0;
    while (g_variant_iter_next(ids, "i", &id)) {
      // Numbers the menu does not have come back with empty properties instead of being left out.
      g_variant_builder_add(&list, "(i@a{sv})", id, self->menu_item_properties(id));
    }
    g_variant_iter_free(ids);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(a(ia{sv}))", &list));
    return;
  }
  if (name == "GetProperty") {
    gint32 id = 0;
    const gchar* property = nullptr;
    g_variant_get(parameters, "(i&s)", &id, &property);
    GVariant* all = self->menu_item_properties(id);
    GVariant* value = g_variant_lookup_value(all, property, nullptr);
    // Sinking then dropping the floating dictionary frees it; value keeps its own reference from
    // the lookup.
    g_variant_unref(g_variant_ref_sink(all));
    if (!value) {
      g_dbus_method_invocation_return_dbus_error(invocation, "com.canonical.dbusmenu.Error", "no such property");
      return;
    }
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value));
    g_variant_unref(value);
    return;
  }
  if (name == "Event") {
    gint32 id = 0;
    const gchar* event = nullptr;
    g_variant_get(parameters, "(i&svu)", &id, &event, nullptr, nullptr);
    // Copied before the reply below, which releases the parameters that event points into.
    const std::string event_name = event;
    g_dbus_method_invocation_return_value(invocation, nullptr);
    // The handler runs after the reply, so it may remove this icon.
    self->menu_event(id, event_name);
    return;
  }
  if (name == "EventGroup") {
    GVariantIter* events = nullptr;
    g_variant_get(parameters, "(a(isvu))", &events);
    std::vector<std::pair<int, std::string>> chosen;
    gint32 id = 0;
    const gchar* event = nullptr;
    while (g_variant_iter_next(events, "(i&svu)", &id, &event, nullptr, nullptr)) chosen.emplace_back(id, event);
    g_variant_iter_free(events);
    // No per-item errors are reported, so idErrors is empty.
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(@ai)", g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0)));
    for (const auto& [number, name_of_event] : chosen) self->menu_event(number, name_of_event);
    return;
  }
  if (name == "AboutToShow") {
    // The menu is kept current by update, so no refresh is asked for before showing.
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", FALSE));
    return;
  }
  if (name == "AboutToShowGroup") {
    g_dbus_method_invocation_return_value(invocation,
                                          g_variant_new("(@ai@ai)", g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0),
                                                        g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0)));
    return;
  }
  // Any other method gets the standard UnknownMethod error, naming the method.
  g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownMethod", method);
}

GVariant* StatusNotifierItem::on_menu_property(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                               const gchar* property, GError**, gpointer) {
  const std::string_view name = property;
  // Fixed answers: dbusmenu version 3, left-to-right text, normal status and no icon theme path;
  // nothing depends on the object, so the user data is unused.
  if (name == "Version") return g_variant_new_uint32(3);
  if (name == "TextDirection") return g_variant_new_string("ltr");
  if (name == "Status") return g_variant_new_string("normal");
  if (name == "IconThemePath") return g_variant_new_strv(nullptr, 0);
  return nullptr;
}

}  // namespace weft::linux_gtk
