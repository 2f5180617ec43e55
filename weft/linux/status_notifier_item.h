// A tray icon on the freedesktop StatusNotifierItem protocol, spoken over the session bus through
// GIO: the item (icon pixels, tooltip, title, status) and its menu on the dbusmenu protocol. It
// registers with the StatusNotifierWatcher, again whenever a watcher appears.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "tray_icon.h"
#include "weft/result.h"

namespace weft::linux_gtk {

class StatusNotifierItem {
 public:
  struct Handlers {
    std::function<void(const detail::TrayEvent&)> clicked;
    std::function<void(const std::string& id)> item_chosen;  // text and check items
    std::function<void()> quit;                               // the predefined Quit item
  };

  static Result<std::unique_ptr<StatusNotifierItem>> create(const detail::TrayIconState& state, Handlers handlers);
  ~StatusNotifierItem();
  StatusNotifierItem(const StatusNotifierItem&) = delete;
  StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;

  // Shows the new state and tells the tray what changed.
  Status update(const detail::TrayIconState& state);

  // The bus name the item is registered under, for tests.
  const std::string& bus_name() const { return bus_name_; }

 private:
  StatusNotifierItem(detail::TrayIconState state, Handlers handlers)
      : state_(std::move(state)), handlers_(std::move(handlers)) {}
  Status export_objects();
  void register_with_watcher();
  void renumber_menu();
  void emit_item_signal(const char* name, GVariant* arguments = nullptr);

  static void on_item_method(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                             GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data);
  static GVariant* on_item_property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* property,
                                    GError**, gpointer data);
  static void on_menu_method(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                             GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data);
  static GVariant* on_menu_property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* property,
                                    GError**, gpointer data);
  GVariant* item_property(std::string_view name) const;
  GVariant* menu_layout(int id, int depth) const;
  GVariant* menu_item_properties(int id) const;
  void menu_event(int id, std::string_view event);

  detail::TrayIconState state_;
  Handlers handlers_;
  GDBusConnection* bus_ = nullptr;
  std::string bus_name_;
  guint name_id_ = 0;
  guint watcher_id_ = 0;
  guint item_object_ = 0;
  guint menu_object_ = 0;
  std::uint32_t menu_revision_ = 1;
  // dbusmenu numbers its items; 0 is the root. Renumbered when the menu changes.
  std::map<int, const MenuItem*> menu_items_;
};

}  // namespace weft::linux_gtk
