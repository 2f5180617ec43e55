// The shell's core facilities other than the window: every command has its allow and deny
// permission, and each default set picks some of the allow permissions, in its own order.
#include "access_table.h"

namespace tessivar::access {
namespace {

// The "core" catalogue has no commands of its own. Its default set is made only of the names of
// other default sets, each written as prefix:default.
constexpr std::string_view core_default[] = {
    "core:path:default",    "core:event:default",     "core:window:default",
    "core:webview:default", "core:app:default",       "core:image:default",
    "core:resources:default", "core:menu:default",    "core:tray:default"};

// "weft_version" reports the version of the shell itself.
constexpr std::string_view app_commands[] = {
    "app_hide", "app_show", "bundle_type", "default_window_icon", "fetch_data_store_identifiers",
    "identifier", "name", "register_listener", "remove_data_store", "remove_listener",
    "set_app_theme", "set_dock_visibility", "supports_multiple_windows", "version", "weft_version"};
// Each allow name is "allow-" plus the command name, with underscores written as hyphens; for
// example, weft_version becomes allow-weft-version. Only 8 of the 15 app commands are in the
// default set; app_hide, app_show, set_app_theme, set_dock_visibility and the data store commands
// are left out.
constexpr std::string_view app_default[] = {
    "allow-version", "allow-name", "allow-weft-version", "allow-identifier", "allow-bundle-type",
    "allow-register-listener", "allow-remove-listener", "allow-supports-multiple-windows"};

constexpr std::string_view event_commands[] = {"emit", "emit_to", "listen", "unlisten"};
// Every event command is in its default set.
constexpr std::string_view event_default[] = {"allow-listen", "allow-unlisten", "allow-emit",
                                              "allow-emit-to"};

constexpr std::string_view image_commands[] = {"from_bytes", "from_path", "new", "rgba", "size"};
// All five image commands are allowed by default.
constexpr std::string_view image_default[] = {"allow-new", "allow-from-bytes", "allow-from-path",
                                              "allow-rgba", "allow-size"};

constexpr std::string_view menu_commands[] = {
    "append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new",
    "popup", "prepend", "remove", "remove_at", "set_accelerator", "set_as_app_menu",
    "set_as_help_menu_for_nsapp", "set_as_window_menu", "set_as_windows_menu_for_nsapp",
    "set_checked", "set_enabled", "set_icon", "set_text", "text"};
// All 22 menu commands appear here, in an order different from the command list.
constexpr std::string_view menu_default[] = {
    "allow-new", "allow-append", "allow-prepend", "allow-insert", "allow-remove",
    "allow-remove-at", "allow-items", "allow-get", "allow-popup", "allow-create-default",
    "allow-set-as-app-menu", "allow-set-as-window-menu", "allow-text", "allow-set-text",
    "allow-is-enabled", "allow-set-enabled", "allow-set-accelerator",
    "allow-set-as-windows-menu-for-nsapp", "allow-set-as-help-menu-for-nsapp", "allow-is-checked",
    "allow-set-checked", "allow-set-icon"};

constexpr std::string_view path_commands[] = {"basename", "dirname",   "extname", "is_absolute",
                                              "join",     "normalize", "resolve", "resolve_directory"};
// All eight path commands are in the default set.
constexpr std::string_view path_default[] = {
    "allow-resolve-directory", "allow-resolve", "allow-normalize", "allow-join",
    "allow-dirname", "allow-extname", "allow-basename", "allow-is-absolute"};

constexpr std::string_view resources_commands[] = {"close"};
constexpr std::string_view resources_default[] = {"allow-close"};

constexpr std::string_view tray_commands[] = {
    "get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
    "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path",
    "set_title", "set_tooltip", "set_visible"};
// All 12 tray commands are allowed by default.
constexpr std::string_view tray_default[] = {
    "allow-new", "allow-get-by-id", "allow-remove-by-id", "allow-set-icon", "allow-set-menu",
    "allow-set-tooltip", "allow-set-title", "allow-set-visible", "allow-set-temp-dir-path",
    "allow-set-icon-as-template", "allow-set-icon-with-as-template",
    "allow-set-show-menu-on-left-click"};

constexpr std::string_view webview_commands[] = {
    "clear_all_browsing_data", "create_webview", "create_webview_window", "get_all_webviews",
    "internal_toggle_devtools", "print", "reparent", "set_webview_auto_resize",
    "set_webview_background_color", "set_webview_focus", "set_webview_position",
    "set_webview_size", "set_webview_zoom", "webview_close", "webview_hide", "webview_position",
    "webview_show", "webview_size"};
// Only 4 of the 18 webview commands are allowed by default: the three that read webviews'
// positions and sizes and the devtools toggle. Creating, closing, moving and printing need an
// explicit grant.
constexpr std::string_view webview_default[] = {"allow-get-all-webviews", "allow-webview-position",
                                                "allow-webview-size", "allow-internal-toggle-devtools"};

// Each entry pairs a permission prefix with its command list and its default set. The arrays have
// static storage, so the spans in the entries never dangle.
const RuleCatalogue core_rule_catalogues[] = {
    {"core", {}, core_default},
    {"core:app", app_commands, app_default},
    {"core:event", event_commands, event_default},
    {"core:image", image_commands, image_default},
    {"core:menu", menu_commands, menu_default},
    {"core:path", path_commands, path_default},
    {"core:resources", resources_commands, resources_default},
    {"core:tray", tray_commands, tray_default},
    {"core:webview", webview_commands, webview_default},
};

}  // namespace

// The returned span views the static table, so it stays valid for the life of the program.
std::span<const RuleCatalogue> core_catalogues() { return core_rule_catalogues; }

}  // namespace tessivar::access
