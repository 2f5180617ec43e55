// The built-in access table: the application's permission manifest, the facilities'
// manifests, the resolved command grants and the global scopes.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "weft/access.h"

namespace tessivar {

// Builds the whole table: "__app-acl__", the 19 facility manifests in key order, the allowed
// command grants, then the global scopes of "fs" and "opener". Denied grants and command
// scopes stay empty. A built-in pattern that fails to compile stops the program.
weft::AccessTable build_access_table();

namespace access {

// The naming rule: "allow-" or "deny-" and the command with each underscore written as a
// hyphen ("emit_to" -> "allow-emit-to").
std::string allow_identifier(std::string_view command);
std::string deny_identifier(std::string_view command);
// A permission that allows (or denies) exactly the commands given.
weft::Permission allowing(std::string identifier, std::span<const std::string_view> commands);
weft::Permission denying(std::string identifier, std::span<const std::string_view> commands);
weft::PermissionSet permission_set(std::string identifier, std::span<const std::string_view> members);

// A facility whose permissions are the naming rule's pair for every command.
struct RuleCatalogue {
  std::string_view key;
  std::span<const std::string_view> commands;
  std::span<const std::string_view> default_set;
};
// The rule's pairs and `extra`, whose permissions stand in place of any rule permission of the
// same identifier; the default set "default" with the empty description; no named sets.
weft::PermissionManifest build_rule_manifest(const RuleCatalogue& catalogue,
                                             std::vector<weft::Permission> extra = {});

// The pieces, each built as its own file says; build_access_table puts them together in order.
weft::PermissionManifest build_app_manifest();
std::span<const RuleCatalogue> core_catalogues();  // "core" to "core:webview", in key order
weft::PermissionManifest build_window_manifest();
weft::PermissionManifest build_plugin_manifest(std::string_view key);  // the eight plug-ins
weft::PermissionManifest build_fs_manifest();
weft::CommandGrants build_allowed_command_grants();
void insert_global_scopes(weft::AccessTable& table);

}  // namespace access
}  // namespace tessivar
