// Menus the page builds (plugin:menu): every menu, submenu and item is a resource of the web view
// that made it; menus hold their items, so an item lives on in its menus after the page closed
// its id. All of it is used on the main thread only, where page commands run.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "weft/app.h"
#include "weft/menu.h"

namespace weft::facilities {

class MenuEntry final : public Resource {
 public:
  enum class Kind { menu, submenu, text, check, icon, predefined };

  Kind kind = Kind::text;
  std::string id;  // what the page's handler hears when the item is chosen
  std::string text;
  bool enabled = true;
  bool checked = false;
  std::optional<std::string> accelerator;
  std::optional<MenuIcon> icon;
  MenuItem::Kind predefined = MenuItem::Kind::separator;
  std::optional<AboutMetadata> about;
  std::vector<std::shared_ptr<MenuEntry>> items;  // a menu's or submenu's
  std::string webview;                            // the owner
  ResourceId rid = 0;
  std::uint64_t serial = 0;  // unique in the process; names the item in native menus

  bool holds_items() const { return kind == Kind::menu || kind == Kind::submenu; }
  // True when `other` is this entry or one of the entries below it.
  bool contains(const MenuEntry& other) const;
  // The first entry below this one with the id.
  std::shared_ptr<MenuEntry> find(std::string_view wanted) const;
};

// The id a native menu reports for a page's item, and back.
std::string native_menu_id(const MenuEntry& entry);
std::optional<std::uint64_t> menu_serial_of(std::string_view native_id);

// The page's name of a kind ("MenuItem", "Check", ...).
std::string_view menu_kind_name(MenuEntry::Kind kind);

// Native menus built from the page's: a window or application menu (its top level must be
// submenus) and the items of a context or tray menu.
Result<Menu> menu_bar_of(const MenuEntry& menu);
std::vector<MenuItem> menu_items_of(const MenuEntry& menu);

}  // namespace weft::facilities

namespace weft::facilities {

// The menu facility's state: the page's items by serial (for the native menus' reports) and the
// menus shown as window and application menus, which are built again when the page changes them.
struct PageMenus {
  std::uint64_t next_serial = 1;
  std::map<std::uint64_t, std::weak_ptr<MenuEntry>> by_serial;
  std::map<std::string, std::weak_ptr<MenuEntry>, std::less<>> window_menus;
  std::weak_ptr<MenuEntry> app_menu;
  // The tray facility's: shows its icons' menus again.
  std::function<void()> refresh_trays;
};

// The event the page's menu API listens to: {"id": <item id>}, for the owning web view.
inline constexpr std::string_view menu_event_name = "weft://menu-event";

// After the page changed a menu: every native menu built from the page's is built again.
void refresh_page_menus(const AppHandle& app);

}  // namespace weft::facilities
