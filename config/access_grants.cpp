// The resolved command grants: every granted command key, each to the window "main", for the
// shell's own start page and for pages served over HTTPS from the web origin or a subdomain.
#include "access_table.h"
#include "deployment_settings.h"

namespace tessivar::access {
namespace {

// One facility's granted commands. The keys in `twice` hold their grant entries twice over;
// both lists are granted.
struct GrantGroup {
  // With an empty facility, command_key uses the command name alone as the key.
  std::string_view facility;  // empty for the application's own commands, which key bare
  std::initializer_list<std::string_view> once;
  std::initializer_list<std::string_view> twice;
};

// A command in `once` gets three grant entries, and a command in `twice` gets six. For example,
// "fs" grants "read_file" three entries and "write_file" six.
const GrantGroup grant_groups[] = {
    {"", {"cmd_read_dropped_file", "cmd_start_backup_watch", "cmd_stop_backup_watch", "cmd_target_url"}, {}},
    {"app",
     {},
     {"bundle_type", "identifier", "name", "register_listener", "remove_listener",
      "supports_multiple_windows", "version", "weft_version"}},
    {"deep-link", {}, {"get_current"}},
    {"dialog", {"message", "open", "save"}, {}},
    {"event", {}, {"emit", "emit_to", "listen", "unlisten"}},
    {"fs",
     {"copy_file", "create", "fstat", "ftruncate", "lstat", "mkdir", "read", "read_dir", "read_file",
      "read_text_file", "read_text_file_lines", "read_text_file_lines_next", "remove", "rename",
      "seek", "stat", "truncate", "unwatch", "watch", "write_text_file"},
     {"exists", "open", "write", "write_file"}},
    {"image", {"from_bytes", "from_path", "new", "rgba", "size"}, {}},
    {"menu",
     {"append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new",
      "popup", "prepend", "remove", "remove_at", "set_accelerator", "set_as_app_menu",
      "set_as_help_menu_for_nsapp", "set_as_window_menu", "set_as_windows_menu_for_nsapp",
      "set_checked", "set_enabled", "set_icon", "set_text", "text"},
     {}},
    {"notification",
     {"batch", "cancel", "check_permissions", "create_channel", "delete_channel", "get_active",
      "get_pending", "is_permission_granted", "list_channels", "register_action_types",
      "register_listener", "remove_active", "show"},
     {"notify", "permission_state", "request_permission"}},
    {"opener", {"open_path"}, {"open_url", "reveal_item_in_dir"}},
    {"os", {"arch", "exe_extension", "family", "locale", "os_type"}, {"platform", "version"}},
    {"path",
     {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
      "resolve_directory"},
     {}},
    {"process", {"exit", "restart"}, {}},
    {"resources", {"close"}, {}},
    {"shell", {"open"}, {}},
    {"tray",
     {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
      "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path",
      "set_title", "set_tooltip", "set_visible"},
     {}},
    {"updater", {}, {"check", "download", "download_and_install", "install"}},
    {"webview", {}, {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
    {"window",
     {},
     {"activity_name", "available_monitors", "current_monitor", "cursor_position",
      "get_all_windows", "inner_position", "inner_size", "internal_toggle_maximize",
      "is_always_on_top", "is_closable", "is_decorated", "is_enabled", "is_focused",
      "is_fullscreen", "is_maximizable", "is_maximized", "is_minimizable", "is_minimized",
      "is_resizable", "is_visible", "monitor_from_point", "outer_position", "outer_size",
      "primary_monitor", "scale_factor", "scene_identifier", "theme", "title"}},
};

// Plug-in keys are formed as "plugin:<facility>|<command>", e.g. "plugin:fs|read_file".
// Application commands such as "cmd_target_url" stay bare.
std::string command_key(std::string_view facility, std::string_view command) {
  if (facility.empty()) return std::string(command);
  std::string key;
  // 7 is the length of "plugin:" and 1 is the "|".
  key.reserve(7 + facility.size() + 1 + command.size());
  return key.append("plugin:").append(facility).append("|").append(command);
}

// The three entries every key is granted: the local start page, the web origin, its subdomains.
std::vector<weft::CommandGrant> grant_triple() {
  const std::string host = deployment::web_host;
  // Per the header, a built-in pattern that fails to compile stops the program, so this window
  // pattern and the URL patterns below are never left empty.
  const weft::GlobPattern main_window =
      weft::compile_glob_pattern("main").unwrap();
  // Each URL pattern is compiled once and held by a shared pointer, so every copy of a grant
  // points to the same pattern.
  auto remote = [&](const std::string& text) {
    return std::make_shared<const weft::UrlPattern>(
        weft::compile_url_pattern(text).unwrap());
  };
  std::vector<weft::CommandGrant> triple;
  // Entry one is the local start page for window "main". Its third and fourth fields stay empty.
  triple.push_back({weft::LocalContext{}, {main_window}, {}, std::nullopt});
  triple.push_back({weft::RemoteContext{remote("https://" + host)}, {main_window}, {}, std::nullopt});
  triple.push_back({weft::RemoteContext{remote("https://*." + host)}, {main_window}, {}, std::nullopt});
  return triple;
}

}  // namespace

// Copies of the triple share its two compiled URL patterns.
weft::CommandGrants build_allowed_command_grants() {
  // The triple is built once, so the window pattern and the two URL patterns are compiled only
  // once for all keys.
  const std::vector<weft::CommandGrant> triple = grant_triple();
  // `doubled` is the triple followed by itself: local, origin, subdomain, then local, origin,
  // subdomain again.
  std::vector<weft::CommandGrant> doubled = triple;
  doubled.insert(doubled.end(), triple.begin(), triple.end());

  weft::CommandGrants grants;
  for (const GrantGroup& group : grant_groups) {
    // Each key is inserted with its own copy of the entries, which still share the compiled
    // patterns.
    for (std::string_view command : group.once)
      weft::insert_command_grants(grants, command_key(group.facility, command), triple);
    for (std::string_view command : group.twice)
      weft::insert_command_grants(grants, command_key(group.facility, command), doubled);
  }
  return grants;
}

}  // namespace tessivar::access
