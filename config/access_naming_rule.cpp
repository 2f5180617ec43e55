/*
 * Implements the naming rule and the helpers that turn lists of names into permissions and sets,
 * then builds a rule manifest from them. For each catalogue command, the manifest gets an allow
 * permission and a deny permission, unless `extra` already holds a permission with that
 * identifier. All of `extra` is inserted after the rule permissions.
 */
#include <algorithm>

#include "access_table.h"

namespace tessivar::access {
namespace {

std::string kebab(std::string_view prefix, std::string_view command) {
  std::string identifier(prefix);
  identifier += command;
  // Only the part after the prefix is rewritten. For example, "emit_to" becomes "allow-emit-to".
  std::replace(identifier.begin() + static_cast<std::ptrdiff_t>(prefix.size()), identifier.end(), '_', '-');
  return identifier;
}

std::vector<std::string> texts(std::span<const std::string_view> names) {
  return {names.begin(), names.end()};
}

}  // namespace

std::string allow_identifier(std::string_view command) { return kebab("allow-", command); }
std::string deny_identifier(std::string_view command) { return kebab("deny-", command); }

weft::Permission allowing(std::string identifier, std::span<const std::string_view> commands) {
  weft::Permission permission;
  permission.identifier = std::move(identifier);
  permission.allowed_commands = texts(commands);
  return permission;
}

weft::Permission denying(std::string identifier, std::span<const std::string_view> commands) {
  weft::Permission permission;
  permission.identifier = std::move(identifier);
  permission.denied_commands = texts(commands);
  return permission;
}

weft::PermissionSet permission_set(std::string identifier, std::span<const std::string_view> members) {
  return weft::PermissionSet{std::move(identifier), "", texts(members)};
}

weft::PermissionManifest build_rule_manifest(const RuleCatalogue& catalogue,
                                             std::vector<weft::Permission> extra) {
  weft::PermissionManifest manifest;
  manifest.default_set = permission_set("default", catalogue.default_set);
  // This is a linear scan of `extra` for every identifier checked.
  auto is_exception = [&](const std::string& identifier) {
    return std::any_of(extra.begin(), extra.end(),
                       [&](const weft::Permission& p) { return p.identifier == identifier; });
  };
  for (const std::string_view& command : catalogue.commands) {
    const std::span<const std::string_view> one(&command, 1);
    if (std::string id = allow_identifier(command); !is_exception(id))
      weft::insert_permission(manifest, allowing(std::move(id), one));
    if (std::string id = deny_identifier(command); !is_exception(id))
      weft::insert_permission(manifest, denying(std::move(id), one));
  }
  // `extra` is moved only after the loop, because is_exception still reads its identifiers while
  // the loop runs.
  for (weft::Permission& permission : extra) weft::insert_permission(manifest, std::move(permission));
  return manifest;
}

}  // namespace tessivar::access
