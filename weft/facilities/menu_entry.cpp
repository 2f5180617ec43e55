/*
 * Turns the page's tree of menu entries into native menu items and menu bars, and maps each entry
 * to the id a native menu reports and back. native_item and menu_items_of recurse into each other,
 * so a whole subtree is converted in one call. menu_bar_of adds a rule on top: every top-level
 * entry must be a submenu. A native id is a fixed prefix followed by the entry's serial, and
 * menu_serial_of accepts only exactly that form.
 */
#include "menu_entry.h"

#include <charconv>

namespace weft::facilities {
namespace {

// Native ids without this prefix belong to the application's own menus, not to a page's.
constexpr std::string_view native_prefix = "weft-page-menu:";

MenuItem native_item(const MenuEntry& entry) {
  MenuItem item;
  item.id = native_menu_id(entry);
  item.text = entry.text;
  item.enabled = entry.enabled;
  item.accelerator = entry.accelerator;
  // A menu entry nested as an item is converted like a submenu, and an icon entry becomes a plain
  // text item that carries the icon.
  switch (entry.kind) {
    case MenuEntry::Kind::menu:
    case MenuEntry::Kind::submenu:
      item.kind = MenuItem::Kind::submenu;
      item.items = menu_items_of(entry);
      break;
    case MenuEntry::Kind::text: item.kind = MenuItem::Kind::text; break;
    case MenuEntry::Kind::check:
      item.kind = MenuItem::Kind::check;
      item.checked = entry.checked;
      break;
    case MenuEntry::Kind::icon:
      item.kind = MenuItem::Kind::text;
      item.icon = entry.icon;
      break;
    case MenuEntry::Kind::predefined:
      item.kind = entry.predefined;
      item.about = entry.about;
      break;
  }
  return item;
}

}  // namespace

// Searches depth-first through every level below; insert_items uses it to refuse an item whose
// subtree already holds the target menu.
bool MenuEntry::contains(const MenuEntry& other) const {
  if (this == &other) return true;
  for (const auto& item : items) {
    if (item->contains(other)) return true;
  }
  return false;
}

// Pre-order and depth-first: each item's own id is checked before its children, and this entry's
// own id is never compared, so the first match in that order wins.
std::shared_ptr<MenuEntry> MenuEntry::find(std::string_view wanted) const {
  for (const auto& item : items) {
    if (item->id == wanted) return item;
    if (std::shared_ptr<MenuEntry> below = item->find(wanted)) return below;
  }
  return nullptr;
}

std::string native_menu_id(const MenuEntry& entry) { return std::string(native_prefix) + std::to_string(entry.serial); }

std::optional<std::uint64_t> menu_serial_of(std::string_view native_id) {
  if (!native_id.starts_with(native_prefix)) return std::nullopt;
  const std::string_view digits = native_id.substr(native_prefix.size());
  std::uint64_t serial = 0;
  // For example "weft-page-menu:42" gives 42, while "weft-page-menu:" or "weft-page-menu:42x"
  // fails, because from_chars must parse and consume every remaining character; a number too big
  // for 64 bits also fails.
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), serial);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return serial;
}

std::string_view menu_kind_name(MenuEntry::Kind kind) {
  switch (kind) {
    case MenuEntry::Kind::menu: return "Menu";
    case MenuEntry::Kind::submenu: return "Submenu";
    case MenuEntry::Kind::text: return "MenuItem";
    case MenuEntry::Kind::check: return "Check";
    case MenuEntry::Kind::icon: return "Icon";
    case MenuEntry::Kind::predefined: return "Predefined";
  }
  // Reached only for a value outside the listed enumerators.
  return "MenuItem";
}

std::vector<MenuItem> menu_items_of(const MenuEntry& menu) {
  std::vector<MenuItem> items;
  for (const auto& entry : menu.items) items.push_back(native_item(*entry));
  return items;
}

Result<Menu> menu_bar_of(const MenuEntry& menu) {
  Menu bar;
  for (const auto& entry : menu.items) {
    // The first entry that is not a submenu ends the build with an error, and nothing is returned
    // for the entries before it.
    if (entry->kind != MenuEntry::Kind::submenu) {
      return make_error("a window or application menu holds submenus only on Linux; `" + entry->text + "` is a " +
                        std::string(menu_kind_name(entry->kind)));
    }
    bar.submenus.push_back({native_menu_id(*entry), entry->text, entry->enabled, menu_items_of(*entry)});
  }
  return bar;
}

}  // namespace weft::facilities
