/*
 * Assembles the access table by inserting each manifest under its key in a fixed order, with "fs"
 * between "dialog" and "notification". The command grants and global scopes are added last.
 */
#include "access_table.h"

namespace tessivar {

weft::AccessTable build_access_table() {
  using namespace access;
  weft::AccessTable table;
  weft::insert_manifest(table, "__app-acl__", build_app_manifest());
  // Core catalogues are built with no extra permissions, so they contain exactly the rule pairs.
  for (const RuleCatalogue& catalogue : core_catalogues())
    weft::insert_manifest(table, std::string(catalogue.key), build_rule_manifest(catalogue));
  weft::insert_manifest(table, "core:window", build_window_manifest());
  for (std::string_view key : {"deep-link", "dialog"})
    weft::insert_manifest(table, std::string(key), build_plugin_manifest(key));
  weft::insert_manifest(table, "fs", build_fs_manifest());
  for (std::string_view key : {"notification", "opener", "os", "process", "shell", "updater"})
    weft::insert_manifest(table, std::string(key), build_plugin_manifest(key));
  table.allowed_commands = build_allowed_command_grants();
  insert_global_scopes(table);
  return table;
}

}  // namespace tessivar
