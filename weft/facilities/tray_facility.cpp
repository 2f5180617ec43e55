/*
 * Lets a page create tray icons, find and remove them by id, change their icon, menu, texts and
 * flags, and receive their clicks as events. Each icon is a TrayResource in the page's resources,
 * and a TrayIcons map kept as application state indexes the icons weakly by id. Each change edits
 * the resource's TrayIconState, and then show sends a copy of that whole state to the backend on
 * the main thread. The commands and both hooks that set_up installs reach the same TrayIcons
 * through application state.
 */
#include <filesystem>

#include "app_core.h"
#include "core_facility_parts.h"
#include "image_resource.h"
#include "menu_entry.h"
#include "tray_icon.h"
#include "window_queries.h"

namespace weft::facilities {
namespace {

// Clicks are emitted under this name, addressed only to the web view that made the icon.
inline constexpr std::string_view tray_event_name = "weft://tray-icon-event";

// A tray icon the page made; it leaves the tray with its resource.
class TrayResource final : public Resource {
 public:
  // The core is held weakly, so an icon that is still alive does not keep the application core
  // alive; the web view is kept only as its label.
  TrayResource(std::weak_ptr<detail::AppCore> core, std::string webview)
      : core_(std::move(core)), webview_(std::move(webview)) {}
  // The backend is asked to drop the icon only when this runs on the main thread with the core
  // still alive; otherwise nothing is removed here.
  ~TrayResource() override {
    if (const std::shared_ptr<detail::AppCore> core = core_.lock(); core && core->is_main_thread()) {
      core->backend().remove_tray_icon(state.id);
    }
  }
  const std::string& webview() const { return webview_; }

  // This is the whole description the backend receives; show rewrites its menu field from menu
  // before each send.
  detail::TrayIconState state;
  // Null means no menu. The entry's items are copied into state.menu at each show, so later menu
  // edits reach the tray only through another show.
  std::shared_ptr<MenuEntry> menu;
  std::optional<std::filesystem::path> temp_dir;
  // Set only after the first show succeeds, so a failed creation never gets a resource id.
  ResourceId rid = 0;

 private:
  std::weak_ptr<detail::AppCore> core_;
  std::string webview_;
};

// by_id holds icons weakly, so an entry outlives its icon as an expired pointer, and an id counts
// as taken only while its icon lives; std::less<> lets the event hook look ids up by string_view.
struct TrayIcons {
  std::map<std::string, std::weak_ptr<TrayResource>, std::less<>> by_id;
  std::uint64_t next_id = 1;
};

// Rebuilds the item list from the current menu, then hands the backend a copy of the state as it
// is now, not a reference to the resource.
Status show(const AppHandle& app, TrayResource& tray) {
  tray.state.menu = tray.menu ? std::optional<std::vector<MenuItem>>(menu_items_of(*tray.menu)) : std::nullopt;
  return detail::core_of(app).call_on_main<void>(
      [state = tray.state](detail::Backend& backend) { return backend.set_tray_icon(state); });
}

// Only unsigned numbers up to 32 bits pass; the id is then looked up as a TrayResource among the
// calling web view's resources.
Result<std::shared_ptr<TrayResource>> tray_argument(const Invocation& call) {
  Result<Json> rid = call.json_argument("rid");
  if (!rid) return rid.error();
  if (!rid->is_number_unsigned() || rid->get<std::uint64_t>() > UINT32_MAX) {
    return call.invalid_argument("rid", "expected a tray icon's resource id");
  }
  return call.webview().resource<TrayResource>(rid->get<ResourceId>());
}

// Null means no menu; otherwise the id must name one of this web view's MenuEntry resources that
// holds items, so a plain item is refused.
Result<std::shared_ptr<MenuEntry>> menu_option(const Invocation& call, const Json& value) {
  if (value.is_null()) return std::shared_ptr<MenuEntry>();
  if (!value.is_number_unsigned() || value.get<std::uint64_t>() > UINT32_MAX) {
    return make_error("the tray's menu must be a menu's resource id");
  }
  Result<std::shared_ptr<MenuEntry>> menu = call.webview().resource<MenuEntry>(value.get<ResourceId>());
  if (menu && !(*menu)->holds_items()) return make_error("the tray's menu must be a menu or submenu");
  return menu;
}

// Null means none; a relative path is refused and an absolute one is normalised, so "/tmp/a/../b"
// is kept as "/tmp/b".
Result<std::optional<std::filesystem::path>> temp_dir_option(const Json& value) {
  if (value.is_null()) return std::optional<std::filesystem::path>();
  if (!value.is_string()) return make_error("the temporary folder must be a path");
  std::filesystem::path path(value.get<std::string>());
  if (!path.is_absolute()) return make_error("the temporary folder must be an absolute path");
  return std::optional<std::filesystem::path>(path.lexically_normal());
}

std::optional<std::string> optional_text(const Json& options, std::string_view key) {
  const auto found = options.find(key);
  if (found == options.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

// {options: {id, icon, menu, tooltip, title, showMenuOnLeftClick, iconAsTemplate, tempDirPath}}
void new_tray(Invocation& call) {
  // Missing options read as an empty object; options that are present but are not an object are
  // rejected.
  const Json options = call.args().value("options", Json::object());
  if (!options.is_object()) return call.reject(call.invalid_argument("options", "expected an object").message);
  TrayIcons& icons = call.app().state<TrayIcons>();
  std::string id = optional_text(options, "id").value_or("");
  // The counter advances before any later check, so a call that fails afterwards still uses up its
  // number.
  if (id.empty()) id = "weft-tray-" + std::to_string(icons.next_id++);
  // An id whose earlier icon has expired may be reused; only a live icon blocks it.
  if (const auto found = icons.by_id.find(id); found != icons.by_id.end() && !found->second.expired()) {
    return call.reject("a tray icon with the id `" + id + "` already exists");
  }
  auto tray = std::make_shared<TrayResource>(detail::core_of(call.app()).weak_from_this(), call.webview().label());
  tray->state.id = id;
  tray->state.tooltip = optional_text(options, "tooltip");
  tray->state.title = optional_text(options, "title");
  Result<bool> on_left = bool_option(options, "showMenuOnLeftClick", true);
  if (!on_left) return call.reject(on_left.error().message);
  Result<bool> as_template = bool_option(options, "iconAsTemplate", false);
  if (!as_template) return call.reject(as_template.error().message);
  tray->state.menu_on_left_click = *on_left;
  tray->state.icon_as_template = *as_template;
  Result<std::optional<MenuIcon>> icon = icon_from(call, options.value("icon", Json()));
  if (!icon) return call.reject(icon.error().message);
  tray->state.icon = std::move(*icon);
  Result<std::shared_ptr<MenuEntry>> menu = menu_option(call, options.value("menu", Json()));
  if (!menu) return call.reject(menu.error().message);
  tray->menu = std::move(*menu);
  Result<std::optional<std::filesystem::path>> temp_dir = temp_dir_option(options.value("tempDirPath", Json()));
  if (!temp_dir) return call.reject(temp_dir.error().message);
  tray->temp_dir = std::move(*temp_dir);
  // The icon is shown before it becomes a resource or enters by_id, so a failed show leaves
  // neither behind for the page.
  if (Status shown = show(call.app(), *tray); !shown) return call.reject(shown.error().message);
  tray->rid = call.webview().add_resource(tray);
  icons.by_id[id] = tray;
  call.resolve(Json::array({tray->rid, id}));
}

std::shared_ptr<TrayResource> find_tray(const Invocation& call, const std::string& id) {
  TrayIcons& icons = call.app().state<TrayIcons>();
  const auto found = icons.by_id.find(id);
  if (found == icons.by_id.end()) return nullptr;
  std::shared_ptr<TrayResource> tray = found->second.lock();
  // Another page's icon is not this page's to find.
  return tray && tray->webview() == call.webview().label() ? tray : nullptr;
}

void get_by_id(Invocation& call) {
  Result<std::string> id = call.text_argument("id");
  if (!id) return call.reject(id.error().message);
  const std::shared_ptr<TrayResource> tray = find_tray(call, *id);
  call.resolve(tray ? Json(tray->rid) : Json());
}

// The icon is closed through close_resource, the same path the resources facility's close takes,
// so the weak by_id entry needs no removal of its own.
void remove_by_id(Invocation& call) {
  Result<std::string> id = call.text_argument("id");
  if (!id) return call.reject(id.error().message);
  const std::shared_ptr<TrayResource> tray = find_tray(call, *id);
  if (!tray) return call.reject("no tray icon with the id `" + *id + "`");
  (void)call.webview().close_resource(tray->rid);
  call.resolve(nullptr);
}

// A setter: reads its argument into the icon's state, then shows the icon again.
using Change = Status (*)(const Invocation& call, TrayResource& tray);

// Each setter command finds the tray by "rid", applies its change, then shows the whole state
// again; a change that fails returns before show, though any fields it already set stay in the
// state.
FacilityCommand setter(Change change) {
  return [change](Invocation& call) {
    Result<std::shared_ptr<TrayResource>> tray = tray_argument(call);
    if (!tray) return call.reject(tray.error().message);
    if (Status changed = change(call, **tray); !changed) return call.reject(changed.error().message);
    if (Status shown = show(call.app(), **tray); !shown) return call.reject(shown.error().message);
    call.resolve(nullptr);
  };
}

Status set_icon(const Invocation& call, TrayResource& tray) {
  Result<std::optional<MenuIcon>> icon = icon_argument(call, "icon");
  if (!icon) return icon.error();
  tray.state.icon = std::move(*icon);
  return {};
}

// Takes no default; the value must be a JSON boolean, so a number such as 1 is refused.
Result<bool> flag(const Invocation& call, std::string_view key) {
  Result<Json> value = call.json_argument(key);
  if (!value) return value.error();
  if (!value->is_boolean()) return call.invalid_argument(key, "expected true or false");
  return value->get<bool>();
}

Status set_template(const Invocation& call, TrayResource& tray) {
  Result<bool> as_template = flag(call, "asTemplate");
  if (!as_template) return as_template.error();
  tray.state.icon_as_template = *as_template;
  return {};
}

Status set_icon_with_template(const Invocation& call, TrayResource& tray) {
  if (Status icon = set_icon(call, tray); !icon) return icon;
  return set_template(call, tray);
}

Status set_menu(const Invocation& call, TrayResource& tray) {
  Result<Json> value = call.json_argument("menu");
  if (!value) return value.error();
  Result<std::shared_ptr<MenuEntry>> menu = menu_option(call, *value);
  if (!menu) return menu.error();
  tray.menu = std::move(*menu);
  return {};
}

Status set_text(const Invocation& call, std::optional<std::string>& field, std::string_view key) {
  Result<std::optional<std::string>> text = call.optional_text_argument(key);
  if (!text) return text.error();
  field = std::move(*text);
  return {};
}

Status set_tooltip(const Invocation& call, TrayResource& tray) { return set_text(call, tray.state.tooltip, "tooltip"); }
Status set_title(const Invocation& call, TrayResource& tray) { return set_text(call, tray.state.title, "title"); }

Status set_visible(const Invocation& call, TrayResource& tray) {
  Result<bool> visible = flag(call, "visible");
  if (!visible) return visible.error();
  tray.state.visible = *visible;
  return {};
}

Status set_menu_on_left_click(const Invocation& call, TrayResource& tray) {
  Result<bool> on_left = flag(call, "onLeft");
  if (!on_left) return on_left.error();
  tray.state.menu_on_left_click = *on_left;
  return {};
}

// The icon's pixels go to the tray over the bus, so no file is written; the folder is kept for
// a tray that would want files.
Status set_temp_dir(const Invocation& call, TrayResource& tray) {
  Result<Json> value = call.json_argument("path");
  if (!value) return value.error();
  Result<std::optional<std::filesystem::path>> path = temp_dir_option(*value);
  if (!path) return path.error();
  tray.temp_dir = std::move(*path);
  return {};
}

std::string_view button_name(detail::TrayEvent::Button button) {
  switch (button) {
    case detail::TrayEvent::Button::left: return "Left";
    case detail::TrayEvent::Button::middle: return "Middle";
    case detail::TrayEvent::Button::right: return "Right";
  }
  return "Left";
}

Status set_up(const AppHandle& app, const Json&) {
  auto icons = std::make_shared<TrayIcons>();
  app.manage_state(icons);
  // A changed menu shows in the tray too.
  // The application holds both hooks, so they hold it only weakly.
  const std::weak_ptr<detail::AppCore> weak_core = detail::core_of(app).weak_from_this();
  // Each live icon that has a menu is shown again, because the backend only has the items copied
  // at the last show; failures are ignored.
  app.state<PageMenus>().refresh_trays = [weak_core, weak = std::weak_ptr<TrayIcons>(icons)] {
    const std::shared_ptr<TrayIcons> held = weak.lock();
    const std::shared_ptr<detail::AppCore> core = weak_core.lock();
    if (!held || !core) return;
    for (const auto& [id, entry] : held->by_id) {
      if (const std::shared_ptr<TrayResource> tray = entry.lock(); tray && tray->menu) (void)show(core->handle(), *tray);
    }
  };
  // Unknown or expired ids are dropped; the rest become a page event carrying the icon's id, Click
  // or DoubleClick, the button name and the position.
  detail::core_of(app).on_tray_events([weak_core, weak = std::weak_ptr<TrayIcons>(icons)](
                                          std::string_view id, const detail::TrayEvent& event) {
    const std::shared_ptr<TrayIcons> held = weak.lock();
    const std::shared_ptr<detail::AppCore> core = weak_core.lock();
    if (!held || !core) return;
    const auto found = held->by_id.find(id);
    if (found == held->by_id.end()) return;
    const std::shared_ptr<TrayResource> tray = found->second.lock();
    if (!tray) return;
    const Json payload = {{"id", tray->state.id},
                          {"type", event.kind == detail::TrayEvent::Kind::double_click ? "DoubleClick" : "Click"},
                          {"button", std::string(button_name(event.button))},
                          {"position", {{"x", event.position.x}, {"y", event.position.y}}}};
    (void)core->emit(tray_event_name, payload, detail::EventTarget{false, tray->webview()});
  });
  return {};
}

}  // namespace

Facility tray_facility() {
  Facility facility{"tray", {}, set_up, {}};
  // The setter commands all go through setter, while new, get_by_id and remove_by_id work by the
  // tray's id instead of its rid.
  facility.commands = {
      {"new", new_tray},
      {"get_by_id", get_by_id},
      {"remove_by_id", remove_by_id},
      {"set_icon", setter(set_icon)},
      {"set_icon_as_template", setter(set_template)},
      {"set_icon_with_as_template", setter(set_icon_with_template)},
      {"set_menu", setter(set_menu)},
      {"set_tooltip", setter(set_tooltip)},
      {"set_title", setter(set_title)},
      {"set_visible", setter(set_visible)},
      {"set_show_menu_on_left_click", setter(set_menu_on_left_click)},
      {"set_temp_dir_path", setter(set_temp_dir)},
  };
  return facility;
}

}  // namespace weft::facilities
