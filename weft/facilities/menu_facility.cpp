/*
 * Carries out the page's menu commands over MenuEntry trees held as web view resources. new_entry
 * and make_entry register each entry in PageMenus.by_serial under a fresh serial, and the editing
 * and property commands change the trees and then call refresh_page_menus, which rebuilds every
 * window and application menu shown from them and asks the tray facility to do the same. When a
 * native item is chosen, on_item_chosen maps its id back through the serial to the entry, toggles
 * a check item and emits the menu event to the owning web view. set_up adds the PageMenus state
 * that menus_of reads, so it has to run before any command does.
 */
#include <algorithm>
#include <array>

#include "app_core.h"
#include "core_facility_parts.h"
#include "image_resource.h"
#include "menu_entry.h"
#include "window_queries.h"

namespace weft::facilities {
namespace {

using Kind = MenuEntry::Kind;

struct NamedKind {
  std::string_view name;
  Kind kind;
};
// Looked up by exact, case-sensitive name in new_entry; names are the same strings menu_kind_name
// returns.
constexpr std::array kind_names{
    NamedKind{"Menu", Kind::menu},   NamedKind{"Submenu", Kind::submenu},        NamedKind{"MenuItem", Kind::text},
    NamedKind{"Check", Kind::check}, NamedKind{"Icon", Kind::icon},              NamedKind{"Predefined", Kind::predefined},
};

struct NamedPredefined {
  std::string_view name;
  MenuItem::Kind kind;
};
// The only predefined items new_entry accepts; any other name is rejected.
constexpr std::array predefined_names{
    NamedPredefined{"Separator", MenuItem::Kind::separator}, NamedPredefined{"Copy", MenuItem::Kind::copy},
    NamedPredefined{"Cut", MenuItem::Kind::cut},             NamedPredefined{"Paste", MenuItem::Kind::paste},
    NamedPredefined{"SelectAll", MenuItem::Kind::select_all}, NamedPredefined{"Quit", MenuItem::Kind::quit},
    NamedPredefined{"About", MenuItem::Kind::about},
};

PageMenus& menus_of(const AppHandle& app) { return app.state<PageMenus>(); }

// The id must be an unsigned JSON number no larger than UINT32_MAX, so -1 or 4294967296 are
// refused before any lookup; the lookup is among the calling web view's resources only.
Result<std::shared_ptr<MenuEntry>> entry_argument(const Invocation& call, std::string_view key) {
  Result<Json> value = call.json_argument(key);
  if (!value) return value.error();
  if (!value->is_number_unsigned() || value->get<std::uint64_t>() > UINT32_MAX) {
    return call.invalid_argument(key, "expected a menu or menu item's resource id");
  }
  return call.webview().resource<MenuEntry>(value->get<ResourceId>());
}

// A lookup error passes through unchanged; a found entry that is a text, check, icon or predefined
// item is refused.
Result<std::shared_ptr<MenuEntry>> holder_argument(const Invocation& call) {
  Result<std::shared_ptr<MenuEntry>> entry = entry_argument(call, "rid");
  if (entry && !(*entry)->holds_items()) {
    return make_error("resource id " + std::to_string((*entry)->rid) + " is a " +
                      std::string(menu_kind_name((*entry)->kind)) + ", not a menu or submenu");
  }
  return entry;
}

// A missing key and a value that is not a string both give nullopt, so a wrongly typed text is
// dropped rather than rejected.
std::optional<std::string> text_option(const Json& options, std::string_view key) {
  const auto found = options.find(key);
  if (found == options.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

// A missing or null `about` gives empty metadata; each field is read with text_option, so a
// non-string field is simply left unset.
Result<AboutMetadata> about_option(const Json& options) {
  AboutMetadata about;
  const auto found = options.find("about");
  if (found == options.end() || found->is_null()) return about;
  if (!found->is_object()) return make_error("`about` must be an object");
  about.name = text_option(*found, "name");
  about.version = text_option(*found, "version");
  about.website = text_option(*found, "website");
  about.comments = text_option(*found, "comments");
  about.copyright = text_option(*found, "copyright");
  return about;
}

// The shape returned by items, get and remove_at.
Json description(const MenuEntry& entry) {
  return {{"rid", entry.rid}, {"id", entry.id}, {"kind", std::string(menu_kind_name(entry.kind))}};
}

// The serial comes from the shared counter, so serial 7 with no id gives "weft-menu-item-7".
// by_serial keeps only a weak pointer; the web view's resource and any menus holding the entry
// keep it alive.
std::shared_ptr<MenuEntry> register_entry(Invocation& call, std::shared_ptr<MenuEntry> entry) {
  PageMenus& menus = menus_of(call.app());
  entry->serial = menus.next_serial++;
  if (entry->id.empty()) entry->id = "weft-menu-item-" + std::to_string(entry->serial);
  entry->webview = call.webview().label();
  entry->rid = call.webview().add_resource(entry);
  menus.by_serial[entry->serial] = entry;
  return entry;
}

// Puts the items into the menu at `position` (the end when past it). An item that holds the menu
// would make a loop: refused, and nothing is inserted.
Status insert_items(MenuEntry& menu, const std::vector<std::shared_ptr<MenuEntry>>& items, std::size_t position) {
  // Every item is checked before anything is inserted, so a refused call leaves the menu
  // unchanged.
  for (const auto& item : items) {
    if (item->kind == Kind::menu) return make_error("a menu cannot be an item; use a submenu");
    // For example, if submenu A holds B, inserting A into B is refused because A contains B;
    // inserting A into A is refused the same way.
    if (item->contains(menu)) {
      return make_error("resource id " + std::to_string(item->rid) + " cannot go into itself or into a menu it holds");
    }
  }
  // A position past the end appends: position 10 on a menu of 3 items inserts at index 3.
  position = std::min(position, menu.items.size());
  menu.items.insert(menu.items.begin() + static_cast<std::ptrdiff_t>(position), items.begin(), items.end());
  return {};
}

// The first id that is malformed or not a resource of this web view fails the whole list.
Result<std::vector<std::shared_ptr<MenuEntry>>> items_argument(const Invocation& call) {
  Result<Json> list = call.json_argument("items");
  if (!list) return list.error();
  if (!list->is_array()) return call.invalid_argument("items", "expected a list of menu item ids");
  std::vector<std::shared_ptr<MenuEntry>> items;
  for (const Json& rid : *list) {
    if (!rid.is_number_unsigned() || rid.get<std::uint64_t>() > UINT32_MAX) {
      return call.invalid_argument("items", "expected a list of menu item ids");
    }
    Result<std::shared_ptr<MenuEntry>> item = call.webview().resource<MenuEntry>(rid.get<ResourceId>());
    if (!item) return item.error();
    items.push_back(std::move(*item));
  }
  return items;
}

// {kind, options: {id, text, enabled, checked, accelerator, icon, item, about, items}}
void new_entry(Invocation& call) {
  Result<std::string> kind_name = call.text_argument("kind");
  if (!kind_name) return call.reject(kind_name.error().message);
  const auto kind = std::find_if(kind_names.begin(), kind_names.end(), [&](const auto& k) { return k.name == *kind_name; });
  if (kind == kind_names.end()) return call.reject("unknown menu item kind `" + *kind_name + "`");
  // A missing `options` counts as an empty object, so every property takes its default.
  const Json options = call.args().value("options", Json::object());
  if (!options.is_object()) return call.reject(call.invalid_argument("options", "expected an object").message);
  auto entry = std::make_shared<MenuEntry>();
  entry->kind = kind->kind;
  entry->id = text_option(options, "id").value_or("");
  entry->text = text_option(options, "text").value_or("");
  // A missing flag takes the given default, enabled true and checked false.
  Result<bool> enabled = bool_option(options, "enabled", true);
  if (!enabled) return call.reject(enabled.error().message);
  Result<bool> checked = bool_option(options, "checked", false);
  if (!checked) return call.reject(checked.error().message);
  entry->enabled = *enabled;
  entry->checked = *checked;
  entry->accelerator = text_option(options, "accelerator");
  // The icon is read from the call's own `icon` argument through icon_argument, not from
  // `options`, and only for icon entries.
  if (entry->kind == Kind::icon) {
    Result<std::optional<MenuIcon>> icon = icon_argument(call, "icon");
    if (!icon) return call.reject(icon.error().message);
    entry->icon = std::move(*icon);
  }
  // `about` is parsed and validated for every predefined item, so a malformed `about` on a Copy
  // item still rejects the call, but it is kept only on an About item.
  if (entry->kind == Kind::predefined) {
    const std::string item = text_option(options, "item").value_or("");
    const auto known = std::find_if(predefined_names.begin(), predefined_names.end(),
                                    [&](const auto& p) { return p.name == item; });
    if (known == predefined_names.end()) {
      return call.reject("the predefined menu item `" + item + "` is not supported on " +
                         (call.app().services().platform_name() == "linux" ? "Linux" : "this platform"));
    }
    entry->predefined = known->kind;
    Result<AboutMetadata> about = about_option(options);
    if (!about) return call.reject(about.error().message);
    if (known->kind == MenuItem::Kind::about) entry->about = std::move(*about);
  }
  std::vector<std::shared_ptr<MenuEntry>> items;
  // `items` is read only for menus and submenus; other kinds ignore it.
  if (entry->holds_items() && options.contains("items")) {
    const auto list = options.at("items");
    if (!list.is_array()) return call.reject("`items` must be a list of menu item ids");
    for (const Json& rid : list) {
      if (!rid.is_number_unsigned() || rid.get<std::uint64_t>() > UINT32_MAX) {
        return call.reject("`items` must be a list of menu item ids");
      }
      Result<std::shared_ptr<MenuEntry>> item = call.webview().resource<MenuEntry>(rid.get<ResourceId>());
      if (!item) return call.reject(item.error().message);
      items.push_back(std::move(*item));
    }
  }
  // The entry is registered only after this check, so a rejected call takes no serial and adds no
  // resource.
  if (Status inserted = insert_items(*entry, items, 0); !inserted) return call.reject(inserted.error().message);
  register_entry(call, entry);
  // Resolves to [rid, id], the id being the page's own or the generated one.
  call.resolve(Json::array({entry->rid, entry->id}));
}

enum class Where { end, start, at };

// One factory serves append, prepend and insert; only the starting position differs.
FacilityCommand add_items(Where where) {
  return [where](Invocation& call) {
    Result<std::shared_ptr<MenuEntry>> menu = holder_argument(call);
    if (!menu) return call.reject(menu.error().message);
    Result<std::vector<std::shared_ptr<MenuEntry>>> items = items_argument(call);
    if (!items) return call.reject(items.error().message);
    // Start inserts at index 0 and end at the current item count.
    std::size_t position = where == Where::start ? 0 : (*menu)->items.size();
    if (where == Where::at) {
      Result<Json> at = call.json_argument("position");
      if (!at) return call.reject(at.error().message);
      if (!at->is_number_unsigned()) return call.reject(call.invalid_argument("position", "expected a whole number").message);
      // Very large numbers are capped at SIZE_MAX; insert_items then clamps the position to the
      // item count.
      position = static_cast<std::size_t>(std::min<std::uint64_t>(at->get<std::uint64_t>(), SIZE_MAX));
    }
    if (Status inserted = insert_items(**menu, *items, position); !inserted) return call.reject(inserted.error().message);
    refresh_page_menus(call.app());
    call.resolve(nullptr);
  };
}

// Matches by pointer identity and erases only the first occurrence; the item stays a resource of
// its web view.
void remove(Invocation& call) {
  Result<std::shared_ptr<MenuEntry>> menu = holder_argument(call);
  if (!menu) return call.reject(menu.error().message);
  Result<std::shared_ptr<MenuEntry>> item = entry_argument(call, "item");
  if (!item) return call.reject(item.error().message);
  auto& items = (*menu)->items;
  const auto found = std::find(items.begin(), items.end(), *item);
  if (found == items.end()) return call.reject("the item is not in this menu");
  items.erase(found);
  refresh_page_menus(call.app());
  call.resolve(nullptr);
}

void remove_at(Invocation& call) {
  Result<std::shared_ptr<MenuEntry>> menu = holder_argument(call);
  if (!menu) return call.reject(menu.error().message);
  Result<Json> at = call.json_argument("position");
  if (!at) return call.reject(at.error().message);
  auto& items = (*menu)->items;
  // A missing, non-numeric or out-of-range position resolves with null and changes nothing,
  // instead of rejecting.
  if (!at->is_number_unsigned() || at->get<std::uint64_t>() >= items.size()) return call.resolve(nullptr);
  const auto found = items.begin() + static_cast<std::ptrdiff_t>(at->get<std::uint64_t>());
  // Described before erasing, since erasing may drop the last reference to the entry.
  const Json removed = description(**found);
  items.erase(found);
  refresh_page_menus(call.app());
  call.resolve(removed);
}

// Lists only the direct children of the menu, not deeper levels.
void items(Invocation& call) {
  Result<std::shared_ptr<MenuEntry>> menu = holder_argument(call);
  if (!menu) return call.reject(menu.error().message);
  Json list = Json::array();
  for (const auto& item : (*menu)->items) list.push_back(description(*item));
  call.resolve(std::move(list));
}

// Searches the whole subtree through MenuEntry::find and resolves with null JSON when no item has
// the id.
void get(Invocation& call) {
  Result<std::shared_ptr<MenuEntry>> menu = holder_argument(call);
  if (!menu) return call.reject(menu.error().message);
  Result<std::string> id = call.text_argument("id");
  if (!id) return call.reject(id.error().message);
  const std::shared_ptr<MenuEntry> found = (*menu)->find(*id);
  call.resolve(found ? description(*found) : Json());
}

// Reads or changes one property of an item; `changes` tells whether the native menus follow.
template <class Value>
FacilityCommand property(std::string_view key, Value MenuEntry::*member, bool setter) {
  // The key is copied so the command owns it after this function returns.
  return [key = std::string(key), member, setter](Invocation& call) {
    Result<std::shared_ptr<MenuEntry>> entry = entry_argument(call, "rid");
    if (!entry) return call.reject(entry.error().message);
    // A getter resolves straight away with the field's current value and never touches the native
    // menus.
    if (!setter) return call.resolve((**entry).*member);
    Result<Json> value = call.json_argument(key);
    if (!value) return call.reject(value.error().message);
    // get<Value> throws on a wrongly typed value, such as "yes" for `enabled`; the throw becomes a
    // rejection and the field keeps its old value.
    try {
      (**entry).*member = value->get<Value>();
    } catch (const Json::exception&) {
      return call.reject(call.invalid_argument(key, "invalid value: " + value->dump()).message);
    }
    refresh_page_menus(call.app());
    call.resolve(nullptr);
  };
}

// The accelerator is replaced by whatever the optional argument gives, so an empty result removes
// it.
void set_accelerator(Invocation& call) {
  Result<std::shared_ptr<MenuEntry>> entry = entry_argument(call, "rid");
  if (!entry) return call.reject(entry.error().message);
  Result<std::optional<std::string>> accelerator = call.optional_text_argument("accelerator");
  if (!accelerator) return call.reject(accelerator.error().message);
  (*entry)->accelerator = std::move(*accelerator);
  refresh_page_menus(call.app());
  call.resolve(nullptr);
}

void set_icon(Invocation& call) {
  Result<std::shared_ptr<MenuEntry>> entry = entry_argument(call, "rid");
  if (!entry) return call.reject(entry.error().message);
  // Other kinds are refused even though every entry has an icon field.
  if ((*entry)->kind != Kind::icon) return call.reject("only an icon menu item has an icon");
  Result<std::optional<MenuIcon>> icon = icon_argument(call, "icon");
  if (!icon) return call.reject(icon.error().message);
  (*entry)->icon = std::move(*icon);
  refresh_page_menus(call.app());
  call.resolve(nullptr);
}

// Only a Kind::menu entry may be shown as a window or application menu; submenus are refused.
Result<std::shared_ptr<MenuEntry>> whole_menu_argument(const Invocation& call) {
  Result<std::shared_ptr<MenuEntry>> menu = entry_argument(call, "rid");
  if (menu && (*menu)->kind != Kind::menu) return make_error("only a menu can be shown as a window or application menu");
  return menu;
}

// The menu is recorded only after it was built and shown, so a failure keeps the earlier record.
void set_as_app_menu(Invocation& call) {
  Result<std::shared_ptr<MenuEntry>> menu = whole_menu_argument(call);
  if (!menu) return call.reject(menu.error().message);
  Result<Menu> bar = menu_bar_of(**menu);
  if (!bar) return call.reject(bar.error().message);
  if (Status shown = call.app().set_app_menu(*bar); !shown) return call.reject(shown.error().message);
  menus_of(call.app()).app_menu = *menu;
  call.resolve(nullptr);
}

void set_as_window_menu(Invocation& call) {
  Result<std::shared_ptr<MenuEntry>> menu = whole_menu_argument(call);
  if (!menu) return call.reject(menu.error().message);
  Result<std::string> window = window_label_argument(call);
  if (!window) return call.reject(window.error().message);
  Result<Menu> bar = menu_bar_of(**menu);
  if (!bar) return call.reject(bar.error().message);
  if (Status shown = detail::core_of(call.app()).set_window_menu(*window, *bar); !shown) {
    return call.reject(shown.error().message);
  }
  // Keyed by window label, so a window's earlier menu record is replaced.
  menus_of(call.app()).window_menus[*window] = *menu;
  call.resolve(nullptr);
}

// {rid, label?, at?: {x, y}}: at a point of the window's content (physical pixels), else at the pointer.
void popup(Invocation& call) {
  // holder_argument accepts a submenu as well as a menu, so either can pop up.
  Result<std::shared_ptr<MenuEntry>> menu = holder_argument(call);
  if (!menu) return call.reject(menu.error().message);
  Result<std::string> window = window_label_argument(call);
  if (!window) return call.reject(window.error().message);
  std::optional<detail::PhysicalPoint> at;
  const auto position = call.args().find("at");
  if (position != call.args().end() && !position->is_null()) {
    const Json& point = *position;
    if (!point.is_object() || !point.value("x", Json()).is_number() || !point.value("y", Json()).is_number()) {
      return call.reject(call.invalid_argument("at", "expected {x, y} in pixels").message);
    }
    // Coordinates are cast to int, truncating toward zero, so 10.7 becomes 10.
    at = detail::PhysicalPoint{static_cast<int>(point.at("x").get<double>()), static_cast<int>(point.at("y").get<double>())};
  }
  // The native items are built here from the entry's current state.
  const std::vector<MenuItem> items = menu_items_of(**menu);
  Status shown = detail::core_of(call.app()).call_on_main<void>(
      [&](detail::Backend& backend) { return backend.popup_menu(*window, items, at); });
  if (!shown) return call.reject(shown.error().message);
  call.resolve(nullptr);
}

// Registers the entry at once, so every entry of the default menu gets its own serial and resource
// id.
std::shared_ptr<MenuEntry> make_entry(Invocation& call, Kind kind, std::string text,
                                      MenuItem::Kind predefined = MenuItem::Kind::separator) {
  auto entry = std::make_shared<MenuEntry>();
  entry->kind = kind;
  entry->text = std::move(text);
  entry->predefined = predefined;
  return register_entry(call, entry);
}

// The desktop's usual menu: File with Quit, Edit with the clipboard items, Help with About.
void create_default(Invocation& call) {
  const auto menu = make_entry(call, Kind::menu, "");
  const auto file = make_entry(call, Kind::submenu, "File");
  file->items = {make_entry(call, Kind::predefined, "", MenuItem::Kind::quit)};
  const auto edit = make_entry(call, Kind::submenu, "Edit");
  edit->items = {make_entry(call, Kind::predefined, "", MenuItem::Kind::cut),
                 make_entry(call, Kind::predefined, "", MenuItem::Kind::copy),
                 make_entry(call, Kind::predefined, "", MenuItem::Kind::paste),
                 make_entry(call, Kind::predefined, "", MenuItem::Kind::select_all)};
  const auto help = make_entry(call, Kind::submenu, "Help");
  const auto about = make_entry(call, Kind::predefined, "", MenuItem::Kind::about);
  about->about = AboutMetadata{};
  // The About item's only metadata is the package name.
  about->about->name = call.app().context().package_info.name;
  help->items = {about};
  menu->items = {file, edit, help};
  call.resolve(Json::array({menu->rid, menu->id}));
}

// Used for the macOS-only roles in the command table.
void reject_not_supported(Invocation& call) { call.reject(not_supported_here(call).message); }

// A chosen item of a page's menu: a check item has toggled, and the owning page hears the id.
void on_item_chosen(const AppHandle& app, const std::string& native_id) {
  const std::optional<std::uint64_t> serial = menu_serial_of(native_id);
  if (!serial) return;  // the application's own menu
  PageMenus& menus = menus_of(app);
  const auto found = menus.by_serial.find(*serial);
  if (found == menus.by_serial.end()) return;
  const std::shared_ptr<MenuEntry> entry = found->second.lock();
  // The entry is gone, so its stale record is pruned here.
  if (!entry) {
    menus.by_serial.erase(found);
    return;
  }
  // A check item's state is toggled before the event goes out; the event is sent to the web view
  // that made the entry, and its result is ignored.
  if (entry->kind == Kind::check) entry->checked = !entry->checked;
  (void)detail::core_of(app).emit(menu_event_name, {{"id", entry->id}}, detail::EventTarget{false, entry->webview});
}

// Registers the shared state and the handler that every chosen native menu item is reported to.
Status set_up(const AppHandle& app, const Json&) {
  app.manage_state(std::make_shared<PageMenus>());
  app.on_menu_event(on_item_chosen);
  return {};
}

}  // namespace

// Each recorded window menu is rebuilt; its record is dropped when the menu expired, can no longer
// be built (for example after a text item was appended to its top level) or cannot be set on the
// window. The application menu is rebuilt only while it is alive, and failures there are ignored.
void refresh_page_menus(const AppHandle& app) {
  PageMenus& menus = menus_of(app);
  detail::AppCore& core = detail::core_of(app);
  for (auto it = menus.window_menus.begin(); it != menus.window_menus.end();) {
    const std::shared_ptr<MenuEntry> menu = it->second.lock();
    Result<Menu> bar = menu ? menu_bar_of(*menu) : Result<Menu>(make_error("the menu is gone"));
    if (!bar || !core.set_window_menu(it->first, *bar)) {
      it = menus.window_menus.erase(it);
    } else {
      ++it;
    }
  }
  if (const std::shared_ptr<MenuEntry> menu = menus.app_menu.lock()) {
    if (Result<Menu> bar = menu_bar_of(*menu)) (void)core.set_app_menu(*bar);
  }
  // Tray menus are refreshed only when the tray facility has installed its callback.
  if (menus.refresh_trays) menus.refresh_trays();
}

// Every text, enabled and checked getter and setter comes from one property template, keyed by the
// argument name the setter reads.
Facility menu_facility() {
  Facility facility{"menu", {}, set_up, {}};
  facility.commands = {
      {"new", new_entry},
      {"append", add_items(Where::end)},
      {"prepend", add_items(Where::start)},
      {"insert", add_items(Where::at)},
      {"remove", remove},
      {"remove_at", remove_at},
      {"items", items},
      {"get", get},
      {"popup", popup},
      {"create_default", create_default},
      {"set_as_app_menu", set_as_app_menu},
      {"set_as_window_menu", set_as_window_menu},
      {"text", property("text", &MenuEntry::text, false)},
      {"set_text", property("text", &MenuEntry::text, true)},
      {"is_enabled", property("enabled", &MenuEntry::enabled, false)},
      {"set_enabled", property("enabled", &MenuEntry::enabled, true)},
      {"is_checked", property("checked", &MenuEntry::checked, false)},
      {"set_checked", property("checked", &MenuEntry::checked, true)},
      {"set_accelerator", set_accelerator},
      {"set_icon", set_icon},
      // macOS's application menu roles.
      {"set_as_windows_menu_for_nsapp", reject_not_supported},
      {"set_as_help_menu_for_nsapp", reject_not_supported},
  };
  return facility;
}

}  // namespace weft::facilities
