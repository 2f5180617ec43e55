// The plug-in facilities other than the file system: the naming rule's pair for every command,
// the dialog's ask/confirm permissions (which stand for its `message` command) and the opener's
// default URL scope.
#include <algorithm>

#include "access_table.h"
#include "weft/result.h"

namespace tessivar::access {
namespace {

// Every default set names only identifiers that the rule or `exceptions` produce for the same
// facility.
constexpr std::string_view deep_link_commands[] = {"get_current", "is_registered", "register",
                                                   "unregister"};
constexpr std::string_view deep_link_default[] = {"allow-get-current"};

constexpr std::string_view dialog_commands[] = {"message", "open", "save"};
constexpr std::string_view dialog_default[] = {"allow-message", "allow-save", "allow-open"};

constexpr std::string_view notification_commands[] = {
    "batch", "cancel", "check_permissions", "create_channel", "delete_channel", "get_active",
    "get_pending", "is_permission_granted", "list_channels", "notify", "permission_state",
    "register_action_types", "register_listener", "remove_active", "request_permission", "show"};
constexpr std::string_view notification_default[] = {
    "allow-is-permission-granted", "allow-request-permission", "allow-notify",
    "allow-register-action-types", "allow-register-listener", "allow-cancel", "allow-get-pending",
    "allow-remove-active", "allow-get-active", "allow-check-permissions", "allow-show",
    "allow-batch", "allow-list-channels", "allow-delete-channel", "allow-create-channel",
    "allow-permission-state"};

constexpr std::string_view opener_commands[] = {"open_path", "open_url", "reveal_item_in_dir"};
// "allow-default-urls" is not a rule identifier; `exceptions` builds it for "opener".
constexpr std::string_view opener_default[] = {"allow-open-url", "allow-reveal-item-in-dir",
                                               "allow-default-urls"};

// "hostname" gets its allow/deny pair like every other command, but it is left out of os_default.
constexpr std::string_view os_commands[] = {"arch",   "exe_extension", "family",   "hostname",
                                            "locale", "os_type",       "platform", "version"};
constexpr std::string_view os_default[] = {"allow-arch",    "allow-exe-extension", "allow-family",
                                           "allow-locale",  "allow-os-type",       "allow-platform",
                                           "allow-version"};

constexpr std::string_view process_commands[] = {"exit", "restart"};
constexpr std::string_view process_default[] = {"allow-exit", "allow-restart"};

// Every shell command gets a pair, but the default set enables only "open".
constexpr std::string_view shell_commands[] = {"execute", "kill", "open", "spawn", "stdin_write"};
constexpr std::string_view shell_default[] = {"allow-open"};

constexpr std::string_view updater_commands[] = {"check", "download", "download_and_install",
                                                 "install"};
constexpr std::string_view updater_default[] = {"allow-check", "allow-download", "allow-install",
                                                "allow-download-and-install"};

constexpr RuleCatalogue plugin_rule_catalogues[] = {
    {"deep-link", deep_link_commands, deep_link_default},
    {"dialog", dialog_commands, dialog_default},
    {"notification", notification_commands, notification_default},
    {"opener", opener_commands, opener_default},
    {"os", os_commands, os_default},
    {"process", process_commands, process_default},
    {"shell", shell_commands, shell_default},
    {"updater", updater_commands, updater_default},
};

// This is a one-element list, so the dialog's extra permissions can take it as a span of commands.
constexpr std::string_view message[] = {"message"};

// The addresses the opener may hand to the system without further grants.
constexpr std::string_view default_urls[] = {"mailto:*", "tel:*", "http://*", "https://*"};

// These are the extra permissions per facility key; any other key gets none. The dialog's four
// identifiers do not match any rule identifier from "message", "open" and "save", so they are
// added alongside the rule pairs and replace none of them.
std::vector<weft::Permission> exceptions(std::string_view key) {
  std::vector<weft::Permission> extra;
  if (key == "dialog") {
    extra.push_back(allowing("allow-ask", message));
    extra.push_back(allowing("allow-confirm", message));
    extra.push_back(denying("deny-ask", message));
    extra.push_back(denying("deny-confirm", message));
  } else if (key == "opener") {
    // This permission allows no commands; its only content is the URL scope below.
    weft::Permission urls = allowing("allow-default-urls", {});
    // The scope vector must be created before reserve and push_back can go through `->`.
    urls.allow_scope.emplace();
    urls.allow_scope->reserve(std::size(default_urls));
    // The four URLs become four "url" entries in the order listed.
    for (std::string_view url : default_urls)
      urls.allow_scope->push_back(weft::make_scope_entry("url", std::string(url)));
    extra.push_back(std::move(urls));
  }
  return extra;
}

}  // namespace

weft::PermissionManifest build_plugin_manifest(std::string_view key) {
  const auto* catalogue = std::find_if(std::begin(plugin_rule_catalogues), std::end(plugin_rule_catalogues),
                                       [&](const RuleCatalogue& c) { return c.key == key; });
  // A key missing from the table, such as "fs" (which has its own builder), stops the program
  // instead of producing an empty manifest.
  if (catalogue == std::end(plugin_rule_catalogues)) weft::fatal("no plug-in manifest " + std::string(key));
  // The same key selects both the catalogue and its extra permissions, so each facility gets only
  // its own extras.
  return build_rule_manifest(*catalogue, exceptions(key));
}

}  // namespace tessivar::access
