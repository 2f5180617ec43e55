// The file-system facility: the naming rule's pair for each command (two of them widened), the
// permissions that group commands, the scope permissions over the base folders, and the sets
// that pair a command group with a scope.
#include "access_table.h"

namespace tessivar::access {
namespace {

// The naming rule gives each command an allow/deny pair. Two allow identifiers,
// "allow-read-text-file-lines" and "allow-write-file", also appear in groupings, so
// build_rule_manifest skips the rule versions and keeps the wider grouping versions.
constexpr std::string_view fs_commands[] = {
    "copy_file", "create", "exists", "fstat", "ftruncate", "lstat", "mkdir", "open", "read",
    "read_dir", "read_file", "read_text_file", "read_text_file_lines", "read_text_file_lines_next",
    "remove", "rename", "seek", "size", "start_accessing_security_scoped_resource", "stat",
    "stop_accessing_security_scoped_resource", "truncate", "unwatch", "watch", "write",
    "write_file", "write_text_file"};

// The default set names two groupings and "deny-default". "deny-default" is not a permission; it
// is the set inserted at the end of build_fs_manifest.
constexpr std::string_view fs_default[] = {"create-app-specific-dirs",
                                           "read-app-specific-dirs-recursive", "deny-default"};

// A named permission that allows every listed command. Its identifier may coincide with a
// naming-rule identifier and then replaces that one.
struct Grouping {
  std::string_view identifier;
  std::initializer_list<std::string_view> commands;
};

// Allow permissions outside the naming rule, and the groups the sets and the default set use.
const Grouping groupings[] = {
    {"allow-read-text-file-lines", {"read_text_file_lines", "read_text_file_lines_next"}},
    {"allow-write-file", {"write_file", "open", "write"}},
    {"create-app-specific-dirs", {"mkdir"}},
    {"read-all",
     {"read_dir", "read_file", "read", "open", "read_text_file", "read_text_file_lines",
      "read_text_file_lines_next", "seek", "stat", "lstat", "fstat", "exists", "watch", "unwatch"}},
    {"read-app-specific-dirs-recursive",
     {"read_dir", "read_file", "read_text_file", "read_text_file_lines",
      "read_text_file_lines_next", "exists"}},
    {"read-dirs", {"read_dir", "stat", "lstat", "fstat", "exists"}},
    {"read-files",
     {"read_file", "read", "open", "read_text_file", "read_text_file_lines",
      "read_text_file_lines_next", "seek", "stat", "lstat", "fstat", "exists"}},
    {"read-meta", {"read_dir", "stat", "lstat", "fstat", "exists", "size"}},
    {"write-all",
     {"mkdir", "create", "copy_file", "remove", "rename", "truncate", "ftruncate", "write",
      "write_file", "write_text_file"}},
    {"write-files",
     {"create", "copy_file", "remove", "rename", "truncate", "ftruncate", "write", "write_file",
      "write_text_file"}},
};

// Permissions that carry nothing; the two deny-webview-data ones make up "deny-default".
constexpr std::string_view empty_permissions[] = {"deny-webview-data-linux",
                                                  "deny-webview-data-windows", "scope"};

// A base folder. Its name forms the scope and set identifiers, and its variables become path
// entries.
struct Base {
  std::string_view name;
  std::initializer_list<std::string_view> variables;
};

// There are 25 bases. "app" covers the five application variables; each other base covers exactly
// one.
const Base bases[] = {
    {"app", {"$APPCONFIG", "$APPDATA", "$APPLOCALDATA", "$APPCACHE", "$APPLOG"}},
    {"appcache", {"$APPCACHE"}},   {"appconfig", {"$APPCONFIG"}}, {"appdata", {"$APPDATA"}},
    {"applocaldata", {"$APPLOCALDATA"}}, {"applog", {"$APPLOG"}}, {"audio", {"$AUDIO"}},
    {"cache", {"$CACHE"}},         {"config", {"$CONFIG"}},       {"data", {"$DATA"}},
    {"desktop", {"$DESKTOP"}},     {"document", {"$DOCUMENT"}},   {"download", {"$DOWNLOAD"}},
    {"exe", {"$EXE"}},             {"font", {"$FONT"}},           {"home", {"$HOME"}},
    {"localdata", {"$LOCALDATA"}}, {"log", {"$LOG"}},             {"picture", {"$PICTURE"}},
    {"public", {"$PUBLIC"}},       {"resource", {"$RESOURCE"}},   {"runtime", {"$RUNTIME"}},
    {"temp", {"$TEMP"}},           {"template", {"$TEMPLATE"}},   {"video", {"$VIDEO"}},
};

// The three scope variants of a base: each variable alone, then with a suffix if any.
struct ScopeVariant {
  std::string_view suffix;        // appended to "scope-<base>"
  std::string_view entry_suffix;  // the second entry per variable; empty: none
};
constexpr ScopeVariant scope_variants[] = {{"", "/*"}, {"-index", ""}, {"-recursive", "/**"}};

// The six sets of each base: a command group and one of the base's scope permissions.
struct SetRule {
  std::string_view suffix;  // appended to "allow-<base>"
  std::string_view group;
  std::string_view scope_suffix;
};
constexpr SetRule set_rules[] = {
    {"-meta", "read-meta", "-index"},  {"-meta-recursive", "read-meta", "-recursive"},
    {"-read", "read-all", ""},         {"-read-recursive", "read-all", "-recursive"},
    {"-write", "write-all", ""},       {"-write-recursive", "write-all", "-recursive"},
};

// The result's exact length is reserved first, so the three appends cause a single allocation.
std::string joined(std::string_view a, std::string_view b, std::string_view c = {}) {
  std::string text;
  text.reserve(a.size() + b.size() + c.size());
  return text.append(a).append(b).append(c);
}

weft::Permission scope_permission(const Base& base, const ScopeVariant& variant) {
  weft::Permission permission;
  permission.identifier = joined("scope-", base.name, variant.suffix);
  std::vector<weft::ScopeValue>& entries = permission.allow_scope.emplace();
  entries.reserve(base.variables.size() * (variant.entry_suffix.empty() ? 1 : 2));
  for (std::string_view variable : base.variables) {
    // For each variable, the bare variable comes first, then the variable with the entry suffix,
    // if there is one.
    entries.push_back(weft::make_scope_entry("path", std::string(variable)));
    if (!variant.entry_suffix.empty())
      entries.push_back(weft::make_scope_entry("path", joined(variable, variant.entry_suffix)));
  }
  return permission;
}

}  // namespace

weft::PermissionManifest build_fs_manifest() {
  std::vector<weft::Permission> extra;
  for (const Grouping& grouping : groupings)
    extra.push_back(allowing(std::string(grouping.identifier), grouping.commands));
  // With an empty command span, these permissions allow no commands.
  for (std::string_view identifier : empty_permissions) extra.push_back(allowing(std::string(identifier), {}));
  for (const Base& base : bases)
    for (const ScopeVariant& variant : scope_variants) extra.push_back(scope_permission(base, variant));

  // The result holds the rule pairs for fs_commands, minus the two replaced allows, followed by
  // every permission in `extra`.
  weft::PermissionManifest manifest = build_rule_manifest({"fs", fs_commands, fs_default}, std::move(extra));

  for (const Base& base : bases)
    for (const SetRule& rule : set_rules) {
      // This scope identifier is built with the same joined call as in scope_permission, so every
      // set member names a scope inserted above.
      const std::string scope = joined("scope-", base.name, rule.scope_suffix);
      const std::string_view members[] = {rule.group, scope};
      // 25 bases × 6 rules gives 150 sets.
      weft::insert_permission_set(manifest, permission_set(joined("allow-", base.name, rule.suffix), members));
    }
  constexpr std::string_view deny_default[] = {"deny-webview-data-linux", "deny-webview-data-windows"};
  // "deny-default" groups the two empty deny-webview-data permissions, and the default set refers
  // to it by name.
  weft::insert_permission_set(manifest, permission_set("deny-default", deny_default));
  return manifest;
}

}  // namespace tessivar::access
