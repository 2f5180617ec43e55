// The access table: what every facility and the application could grant (permission
// manifests), what is actually granted to which windows and page origins (resolved command
// grants), and the scopes the facilities read. Built once at start and read-only afterwards;
// the command bridge asks `is_command_allowed` before a page command runs.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "weft/glob_pattern.h"
#include "weft/json.h"
#include "weft/url_pattern.h"

namespace weft {

// Maps keyed by text, ordered byte by byte (std::string compares as unsigned char, so a
// shorter key sorts before every longer key that begins with it). The transparent comparator
// lets a lookup take a string_view without building a key.
template <class T>
using TextMap = std::map<std::string, T, std::less<>>;

// Inserts `value` under `key`; a present key keeps its stored text, gets the new value and
// hands the old one back.
template <class Map>
std::optional<typename Map::mapped_type> insert_entry(Map& map, typename Map::key_type key,
                                                      typename Map::mapped_type value) {
  auto [slot, inserted] = map.try_emplace(std::move(key), std::move(value));
  if (inserted) return std::nullopt;
  std::optional<typename Map::mapped_type> previous(std::move(slot->second));
  slot->second = std::move(value);  // try_emplace leaves the value untouched when it finds the key
  return previous;
}

// One value of a scope entry.
class ScopeValue {
 public:
  using List = std::vector<ScopeValue>;
  using Map = TextMap<ScopeValue>;
  enum class Kind { null, boolean, number, text, list, map };

  ScopeValue() = default;  // null
  explicit ScopeValue(bool value) : value_(value) {}
  explicit ScopeValue(double value) : value_(value) {}
  explicit ScopeValue(std::string value) : value_(std::move(value)) {}
  explicit ScopeValue(const char* value) : value_(std::string(value)) {}  // not the bool one
  explicit ScopeValue(List value) : value_(std::move(value)) {}
  explicit ScopeValue(Map value) : value_(std::move(value)) {}

  Kind kind() const { return static_cast<Kind>(value_.index()); }
  // Each gives nothing when the value is of another kind.
  const bool* as_boolean() const { return std::get_if<bool>(&value_); }
  const double* as_number() const { return std::get_if<double>(&value_); }
  const std::string* as_text() const { return std::get_if<std::string>(&value_); }
  const List* as_list() const { return std::get_if<List>(&value_); }
  const Map* as_map() const { return std::get_if<Map>(&value_); }
  // The field `key` of a map value; nothing for a missing key or a value that is no map.
  const ScopeValue* field(std::string_view key) const;

  friend bool operator==(const ScopeValue&, const ScopeValue&) = default;

 private:
  std::variant<std::monostate, bool, double, std::string, List, Map> value_;
};

// A map value with one text field, the form of every built-in scope entry ({"path": "$HOME"}).
ScopeValue make_scope_entry(std::string key, std::string text);

// Into the map of a map value; hands back the field's previous value.
std::optional<ScopeValue> insert_scope_field(ScopeValue::Map& map, std::string key, ScopeValue value);

// One named grant or refusal of commands.
struct Permission {
  std::string identifier;
  std::optional<std::string> description;
  std::vector<std::string> allowed_commands;
  std::vector<std::string> denied_commands;
  std::optional<std::vector<ScopeValue>> allow_scope;
  std::optional<std::vector<ScopeValue>> deny_scope;
  std::optional<std::vector<std::string>> platforms;  // target names ("linux", "windows", ...)
  std::optional<std::uint64_t> version;               // positive when present
};

// A named group of permissions. A bare member names a permission or set of the same
// manifest; "manifest-key:identifier" names one of another manifest ("core:app:default").
struct PermissionSet {
  std::string identifier;
  std::string description;
  std::vector<std::string> permissions;
};

// Everything one facility, or the application, offers.
struct PermissionManifest {
  std::optional<PermissionSet> default_set;
  std::optional<Json> global_scope_schema;
  TextMap<Permission> permissions;
  TextMap<PermissionSet> permission_sets;
};

// Scope entries that apply to every command of one facility.
struct GlobalScope {
  std::vector<ScopeValue> allow;
  std::vector<ScopeValue> deny;
};

// Scope entries of one command grant, keyed in the table by scope id.
struct CommandScope {
  std::vector<ScopeValue> allow;
  std::vector<ScopeValue> deny;
};

// Where a calling page must come from: the shell's own content, or a page whose URL matches.
struct LocalContext {};
struct RemoteContext {
  // Shared by copies of a grant; the reference count is atomic.
  std::shared_ptr<const UrlPattern> url;
};
using GrantContext = std::variant<LocalContext, RemoteContext>;

// One entry of a command key's grant list.
struct CommandGrant {
  GrantContext context;
  std::vector<GlobPattern> windows;   // window labels the call may come from
  std::vector<GlobPattern> webviews;  // web-view labels; empty: any web view
  std::optional<std::uint64_t> scope_id;
};

// Command key ("cmd_target_url", "plugin:window|title") to its grant list.
using CommandGrants = TextMap<std::vector<CommandGrant>>;

// The table's members in the order they are built. The shell keeps no run-time caches here.
struct AccessTable {
  TextMap<PermissionManifest> manifests;
  CommandGrants allowed_commands;
  CommandGrants denied_commands;
  std::map<std::uint64_t, CommandScope> command_scopes;
  TextMap<GlobalScope> global_scopes;
};

// Named forms of `insert_entry` for the table's maps; each hands back what it replaced.
std::optional<Permission> insert_permission(PermissionManifest& manifest, Permission permission);
std::optional<PermissionSet> insert_permission_set(PermissionManifest& manifest, PermissionSet set);
std::optional<PermissionManifest> insert_manifest(AccessTable& table, std::string key,
                                                  PermissionManifest manifest);
std::optional<GlobalScope> insert_global_scope(AccessTable& table, std::string facility,
                                               GlobalScope scope);
std::optional<std::vector<CommandGrant>> insert_command_grants(CommandGrants& grants, std::string key,
                                                               std::vector<CommandGrant> list);

// The grant list of a command key, or nothing when the key is absent. No allocation.
const std::vector<CommandGrant>* find_command_grants(const CommandGrants& grants,
                                                     std::string_view command_key);

// Who makes a call: the window and web view it comes from, and its page. `local` is true for
// the shell's own content. `url` is the page's address, parsed once when the web view came to
// show it, and nothing when the parser rejected it; it is read only for remote pages.
struct CallOrigin {
  std::string_view window_label;
  std::string_view webview_label;
  const UrlComponents* url;
  bool local;
};

// Allowed when the key has an allowed grant that matches the origin and no denied grant
// matches it. A key not in the table is refused. One lookup in each map, then compiled
// patterns against views: nothing is parsed, compiled or allocated.
bool is_command_allowed(const AccessTable& table, std::string_view command_key, const CallOrigin& origin);

}  // namespace weft
