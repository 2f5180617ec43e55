/*
 * Typed inserts and lookups for the access model. Each insert forwards its key and value to
 * insert_entry and passes back that call's optional result. The lookups return pointers into the
 * maps, or null when nothing is found.
 */
#include "weft/access.h"

namespace weft {

// Null when the value is not a map or has no field under this key.
const ScopeValue* ScopeValue::field(std::string_view key) const {
  const Map* map = as_map();
  if (map == nullptr) return nullptr;
  auto found = map->find(key);
  return found == map->end() ? nullptr : &found->second;
}

// Builds a one-field map, for example key "path" with text "x" giving {"path": "x"}.
ScopeValue make_scope_entry(std::string key, std::string text) {
  ScopeValue::Map map;
  insert_scope_field(map, std::move(key), ScopeValue(std::move(text)));
  return ScopeValue(std::move(map));
}

std::optional<ScopeValue> insert_scope_field(ScopeValue::Map& map, std::string key, ScopeValue value) {
  return insert_entry(map, std::move(key), std::move(value));
}

std::optional<Permission> insert_permission(PermissionManifest& manifest, Permission permission) {
  // The key is copied before the permission is moved into the call. Argument order is unspecified,
  // so reading the identifier inside the call could see it already emptied. The same holds for the
  // permission set below.
  std::string key = permission.identifier;
  return insert_entry(manifest.permissions, std::move(key), std::move(permission));
}

std::optional<PermissionSet> insert_permission_set(PermissionManifest& manifest, PermissionSet set) {
  std::string key = set.identifier;
  return insert_entry(manifest.permission_sets, std::move(key), std::move(set));
}

std::optional<PermissionManifest> insert_manifest(AccessTable& table, std::string key,
                                                  PermissionManifest manifest) {
  return insert_entry(table.manifests, std::move(key), std::move(manifest));
}

std::optional<GlobalScope> insert_global_scope(AccessTable& table, std::string facility,
                                               GlobalScope scope) {
  return insert_entry(table.global_scopes, std::move(facility), std::move(scope));
}

std::optional<std::vector<CommandGrant>> insert_command_grants(CommandGrants& grants, std::string key,
                                                               std::vector<CommandGrant> list) {
  return insert_entry(grants, std::move(key), std::move(list));
}

const std::vector<CommandGrant>* find_command_grants(const CommandGrants& grants,
                                                     std::string_view command_key) {
  // Null when the command has no grant list. The access decision then counts no grant as matching.
  auto found = grants.find(command_key);
  return found == grants.end() ? nullptr : &found->second;
}

}  // namespace weft
