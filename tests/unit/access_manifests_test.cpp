#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "access_table.h"

namespace {

using weft::Permission;
using weft::PermissionManifest;
using Names = std::vector<std::string>;

const weft::AccessTable& built_table() {
  static const weft::AccessTable built = tessivar::build_access_table();
  return built;
}

const PermissionManifest& manifest(const std::string& key) { return built_table().manifests.at(key); }

const Permission& permission(const std::string& key, const std::string& identifier) {
  return manifest(key).permissions.at(identifier);
}

template <class Map>
Names keys_of(const Map& map) {
  Names keys;
  for (const auto& entry : map) keys.push_back(entry.first);
  return keys;
}

Names paths_of(const std::vector<weft::ScopeValue>& entries, const std::string& field = "path") {
  Names texts;
  for (const weft::ScopeValue& entry : entries) {
    EXPECT_EQ(entry.kind(), weft::ScopeValue::Kind::map);
    EXPECT_EQ(entry.as_map()->size(), 1u);
    const weft::ScopeValue* text = entry.field(field);
    texts.push_back(text != nullptr && text->as_text() != nullptr ? *text->as_text() : "<not text>");
  }
  return texts;
}

TEST(AccessManifests, TwentyManifestsInKeyOrderAppFirst) {
  EXPECT_EQ(keys_of(built_table().manifests),
            (Names{"__app-acl__", "core", "core:app", "core:event", "core:image", "core:menu",
                   "core:path", "core:resources", "core:tray", "core:webview", "core:window",
                   "deep-link", "dialog", "fs", "notification", "opener", "os", "process", "shell",
                   "updater"}));
}

struct ManifestCounts {
  const char* key;
  std::size_t permissions;
  std::size_t sets;
  std::size_t default_members;
  const char* first_permission;
  const char* last_permission;
};

const ManifestCounts manifest_counts[] = {
    {"core", 0, 0, 9, nullptr, nullptr},
    {"core:app", 30, 0, 8, "allow-app-hide", "deny-weft-version"},
    {"core:event", 8, 0, 4, "allow-emit", "deny-unlisten"},
    {"core:image", 10, 0, 5, "allow-from-bytes", "deny-size"},
    {"core:menu", 44, 0, 22, "allow-append", "deny-text"},
    {"core:path", 16, 0, 8, "allow-basename", "deny-resolve-directory"},
    {"core:resources", 2, 0, 1, "allow-close", "deny-close"},
    {"core:tray", 24, 0, 12, "allow-get-by-id", "deny-set-visible"},
    {"core:webview", 36, 0, 4, "allow-clear-all-browsing-data", "deny-webview-size"},
    {"core:window", 156, 0, 28, "allow-activity-name", "deny-unminimize"},
    {"deep-link", 8, 0, 1, "allow-get-current", "deny-unregister"},
    {"dialog", 10, 0, 3, "allow-ask", "deny-save"},
    {"fs", 140, 151, 3, "allow-copy-file", "write-files"},
    {"notification", 32, 0, 16, "allow-batch", "deny-show"},
    {"opener", 7, 0, 3, "allow-default-urls", "deny-reveal-item-in-dir"},
    {"os", 16, 0, 7, "allow-arch", "deny-version"},
    {"process", 4, 0, 2, "allow-exit", "deny-restart"},
    {"shell", 10, 0, 1, "allow-execute", "deny-stdin-write"},
    {"updater", 8, 0, 4, "allow-check", "deny-install"},
};

TEST(AccessManifests, FacilityCountsFirstAndLast) {
  for (const ManifestCounts& c : manifest_counts) {
    SCOPED_TRACE(c.key);
    const PermissionManifest& m = manifest(c.key);
    EXPECT_EQ(m.permissions.size(), c.permissions);
    EXPECT_EQ(m.permission_sets.size(), c.sets);
    EXPECT_FALSE(m.global_scope_schema.has_value());
    ASSERT_TRUE(m.default_set.has_value());
    EXPECT_EQ(m.default_set->identifier, "default");
    EXPECT_EQ(m.default_set->description, "");
    EXPECT_EQ(m.default_set->permissions.size(), c.default_members);
    if (c.first_permission != nullptr) {
      EXPECT_EQ(m.permissions.begin()->first, c.first_permission);
      EXPECT_EQ(m.permissions.rbegin()->first, c.last_permission);
    }
  }
}

TEST(AccessManifests, TotalsPerGroup) {
  auto total = [](std::initializer_list<const char*> keys) {
    std::size_t sum = 0;
    for (const char* key : keys) sum += manifest(key).permissions.size();
    return sum;
  };
  EXPECT_EQ(total({"core", "core:app", "core:event", "core:image", "core:menu", "core:path",
                   "core:resources", "core:tray", "core:webview"}),
            170u);
  EXPECT_EQ(total({"deep-link", "dialog", "notification", "opener", "os", "process", "shell", "updater"}),
            95u);
}

TEST(AccessManifests, ApplicationManifestPairsThePageCommands) {
  const PermissionManifest& app = manifest("__app-acl__");
  EXPECT_FALSE(app.default_set.has_value());
  EXPECT_TRUE(app.permission_sets.empty());
  EXPECT_FALSE(app.global_scope_schema.has_value());
  EXPECT_EQ(keys_of(app.permissions),
            (Names{"allow-cmd-read-dropped-file", "allow-cmd-start-backup-watch",
                   "allow-cmd-stop-backup-watch", "allow-cmd-target-url", "deny-cmd-read-dropped-file",
                   "deny-cmd-start-backup-watch", "deny-cmd-stop-backup-watch", "deny-cmd-target-url"}));
  EXPECT_EQ(app.permissions.at("allow-cmd-read-dropped-file").allowed_commands, Names{"cmd_read_dropped_file"});
  EXPECT_EQ(app.permissions.at("deny-cmd-target-url").denied_commands, Names{"cmd_target_url"});
}

// The permissions that do not follow the naming rule, with what they hold instead.
struct Exception {
  const char* manifest;
  const char* identifier;
  Names allowed;
  Names denied;
};

const Exception exceptions[] = {
    {"dialog", "allow-ask", {"message"}, {}},
    {"dialog", "allow-confirm", {"message"}, {}},
    {"dialog", "deny-ask", {}, {"message"}},
    {"dialog", "deny-confirm", {}, {"message"}},
    {"opener", "allow-default-urls", {}, {}},
    {"fs", "allow-read-text-file-lines", {"read_text_file_lines", "read_text_file_lines_next"}, {}},
    {"fs", "allow-write-file", {"write_file", "open", "write"}, {}},
    {"fs", "deny-webview-data-linux", {}, {}},
    {"fs", "deny-webview-data-windows", {}, {}},
};

const Exception* find_exception(const std::string& key, const std::string& identifier) {
  for (const Exception& e : exceptions)
    if (e.manifest == key && e.identifier == identifier) return &e;
  return nullptr;
}

std::string command_of(std::string_view kebab) {
  std::string command(kebab);
  std::replace(command.begin(), command.end(), '-', '_');
  return command;
}

// Every allow-/deny- permission names exactly the command its identifier spells, on its own
// side, unless it is one of the listed exceptions; every command has both permissions.
TEST(AccessManifests, NamingRuleHoldsBarTheExceptions) {
  std::size_t exceptions_seen = 0;
  for (const auto& [key, m] : built_table().manifests) {
    SCOPED_TRACE(key);
    for (const auto& [identifier, p] : m.permissions) {
      SCOPED_TRACE(identifier);
      EXPECT_EQ(p.identifier, identifier);
      EXPECT_FALSE(p.description || p.deny_scope || p.platforms || p.version);
      if (const Exception* e = find_exception(key, identifier)) {
        ++exceptions_seen;
        EXPECT_EQ(p.allowed_commands, e->allowed);
        EXPECT_EQ(p.denied_commands, e->denied);
        continue;
      }
      const bool allow = identifier.rfind("allow-", 0) == 0;
      const bool deny = identifier.rfind("deny-", 0) == 0;
      if (!allow && !deny) continue;  // fs groups and scopes, checked on their own
      const Names one{command_of(std::string_view(identifier).substr(allow ? 6 : 5))};
      EXPECT_EQ(p.allowed_commands, allow ? one : Names{});
      EXPECT_EQ(p.denied_commands, deny ? one : Names{});
      EXPECT_FALSE(p.allow_scope.has_value());
      const std::string partner = (allow ? "deny-" : "allow-") + identifier.substr(allow ? 6 : 5);
      if (!find_exception(key, partner)) {
        EXPECT_TRUE(m.permissions.count(partner)) << partner;
      }
    }
  }
  EXPECT_EQ(exceptions_seen, std::size(exceptions));
}

TEST(AccessManifests, DefaultSetOrders) {
  const std::pair<const char*, Names> orders[] = {
      {"core",
       {"core:path:default", "core:event:default", "core:window:default", "core:webview:default",
        "core:app:default", "core:image:default", "core:resources:default", "core:menu:default",
        "core:tray:default"}},
      {"core:app",
       {"allow-version", "allow-name", "allow-weft-version", "allow-identifier", "allow-bundle-type",
        "allow-register-listener", "allow-remove-listener", "allow-supports-multiple-windows"}},
      {"core:event", {"allow-listen", "allow-unlisten", "allow-emit", "allow-emit-to"}},
      {"core:path",
       {"allow-resolve-directory", "allow-resolve", "allow-normalize", "allow-join", "allow-dirname",
        "allow-extname", "allow-basename", "allow-is-absolute"}},
      {"core:webview",
       {"allow-get-all-webviews", "allow-webview-position", "allow-webview-size",
        "allow-internal-toggle-devtools"}},
      {"dialog", {"allow-message", "allow-save", "allow-open"}},
      {"opener", {"allow-open-url", "allow-reveal-item-in-dir", "allow-default-urls"}},
      {"os",
       {"allow-arch", "allow-exe-extension", "allow-family", "allow-locale", "allow-os-type",
        "allow-platform", "allow-version"}},
      {"updater", {"allow-check", "allow-download", "allow-install", "allow-download-and-install"}},
      {"fs", {"create-app-specific-dirs", "read-app-specific-dirs-recursive", "deny-default"}},
  };
  for (const auto& [key, members] : orders) EXPECT_EQ(manifest(key).default_set->permissions, members) << key;

  const Names& window = manifest("core:window").default_set->permissions;
  EXPECT_EQ(window.front(), "allow-get-all-windows");
  EXPECT_EQ(window.back(), "allow-internal-toggle-maximize");
  const Names& menu = manifest("core:menu").default_set->permissions;
  EXPECT_EQ(menu.front(), "allow-new");
  EXPECT_EQ(menu.back(), "allow-set-icon");
  const Names& notification = manifest("notification").default_set->permissions;
  EXPECT_EQ(notification.front(), "allow-is-permission-granted");
  EXPECT_EQ(notification.back(), "allow-permission-state");
}

// A default set names permissions or sets of its own manifest, or "key:default" of another
// manifest; a facility default set names no deny permission (fs's deny-default is a set).
TEST(AccessManifests, DefaultSetMembersResolve) {
  for (const auto& [key, m] : built_table().manifests) {
    if (!m.default_set) continue;
    const Names& members = m.default_set->permissions;
    EXPECT_EQ(std::set<std::string>(members.begin(), members.end()).size(), members.size()) << key;
    for (const std::string& member : members) {
      SCOPED_TRACE(key + " -> " + member);
      const std::size_t colon = member.rfind(':');
      if (colon != std::string::npos) {
        EXPECT_EQ(member.substr(colon), ":default");
        auto other = built_table().manifests.find(member.substr(0, colon));
        ASSERT_NE(other, built_table().manifests.end());
        EXPECT_TRUE(other->second.default_set.has_value());
        continue;
      }
      EXPECT_TRUE(m.permissions.count(member) || m.permission_sets.count(member));
      EXPECT_FALSE(m.permissions.count(member) && member.rfind("deny-", 0) == 0);
    }
  }
}

TEST(AccessManifests, DialogAskAndConfirmNameMessage) {
  for (const auto& [identifier, p] : manifest("dialog").permissions) {
    for (const Names* commands : {&p.allowed_commands, &p.denied_commands})
      for (const std::string& command : *commands)
        EXPECT_TRUE(command == "message" || command == "open" || command == "save") << identifier;
  }
}

TEST(AccessManifests, OpenerDefaultUrlsCarryTheFourUrlScopes) {
  const Permission& urls = permission("opener", "allow-default-urls");
  ASSERT_TRUE(urls.allow_scope.has_value());
  EXPECT_EQ(paths_of(*urls.allow_scope, "url"), (Names{"mailto:*", "tel:*", "http://*", "https://*"}));
  EXPECT_EQ(*urls.allow_scope, built_table().global_scopes.at("opener").allow);
  EXPECT_FALSE(urls.deny_scope.has_value());
  // The only permissions with scope entries are the opener's and fs's scope-* ones.
  for (const auto& [key, m] : built_table().manifests)
    for (const auto& [identifier, p] : m.permissions)
      if (p.allow_scope) {
        EXPECT_TRUE(identifier == "allow-default-urls" || identifier.rfind("scope-", 0) == 0)
            << key << " " << identifier;
      }
}

TEST(AccessManifests, FsGroupingPermissions) {
  EXPECT_EQ(permission("fs", "read-all").allowed_commands,
            (Names{"read_dir", "read_file", "read", "open", "read_text_file", "read_text_file_lines",
                   "read_text_file_lines_next", "seek", "stat", "lstat", "fstat", "exists", "watch",
                   "unwatch"}));
  EXPECT_EQ(permission("fs", "write-all").allowed_commands,
            (Names{"mkdir", "create", "copy_file", "remove", "rename", "truncate", "ftruncate", "write",
                   "write_file", "write_text_file"}));
  EXPECT_EQ(permission("fs", "read-meta").allowed_commands,
            (Names{"read_dir", "stat", "lstat", "fstat", "exists", "size"}));
  EXPECT_EQ(permission("fs", "create-app-specific-dirs").allowed_commands, Names{"mkdir"});
  EXPECT_EQ(permission("fs", "read-app-specific-dirs-recursive").allowed_commands.back(), "exists");
  EXPECT_EQ(permission("fs", "deny-write-file").denied_commands, Names{"write_file"});
  EXPECT_EQ(permission("fs", "allow-read-text-file-lines-next").allowed_commands,
            Names{"read_text_file_lines_next"});
  const Permission& scope = permission("fs", "scope");
  EXPECT_TRUE(scope.allowed_commands.empty() && scope.denied_commands.empty());
  EXPECT_FALSE(scope.allow_scope.has_value());
  // Every command a fs permission names is one of the facility's 27, each denied by its own
  // deny- permission.
  std::set<std::string> commands;
  for (const auto& [identifier, p] : manifest("fs").permissions)
    commands.insert(p.denied_commands.begin(), p.denied_commands.end());
  EXPECT_EQ(commands.size(), 27u);
  for (const auto& [identifier, p] : manifest("fs").permissions)
    for (const std::string& command : p.allowed_commands) EXPECT_TRUE(commands.count(command)) << identifier;
}

TEST(AccessManifests, FsScopePermissions) {
  const PermissionManifest& fs = manifest("fs");
  std::size_t entries = 0, scope_permissions = 0;
  for (const auto& [identifier, p] : fs.permissions)
    if (p.allow_scope) {
      ++scope_permissions;
      entries += p.allow_scope->size();
      EXPECT_TRUE(p.allowed_commands.empty() && p.denied_commands.empty()) << identifier;
    }
  EXPECT_EQ(scope_permissions, 75u);
  EXPECT_EQ(entries, 145u);

  const std::pair<const char*, Names> scopes[] = {
      {"scope-app",
       {"$APPCONFIG", "$APPCONFIG/*", "$APPDATA", "$APPDATA/*", "$APPLOCALDATA", "$APPLOCALDATA/*",
        "$APPCACHE", "$APPCACHE/*", "$APPLOG", "$APPLOG/*"}},
      {"scope-app-index", {"$APPCONFIG", "$APPDATA", "$APPLOCALDATA", "$APPCACHE", "$APPLOG"}},
      {"scope-app-recursive",
       {"$APPCONFIG", "$APPCONFIG/**", "$APPDATA", "$APPDATA/**", "$APPLOCALDATA", "$APPLOCALDATA/**",
        "$APPCACHE", "$APPCACHE/**", "$APPLOG", "$APPLOG/**"}},
      {"scope-applog-index", {"$APPLOG"}},
      {"scope-download", {"$DOWNLOAD", "$DOWNLOAD/*"}},
      {"scope-download-recursive", {"$DOWNLOAD", "$DOWNLOAD/**"}},
      {"scope-video-index", {"$VIDEO"}},
  };
  for (const auto& [identifier, paths] : scopes)
    EXPECT_EQ(paths_of(*permission("fs", identifier).allow_scope), paths) << identifier;

  Names around_scope;
  for (auto it = fs.permissions.find("scope"); around_scope.size() < 5; ++it) around_scope.push_back(it->first);
  EXPECT_EQ(around_scope, (Names{"scope", "scope-app", "scope-app-index", "scope-app-recursive", "scope-appcache"}));
  EXPECT_EQ(std::prev(fs.permissions.find("write-all"))->first, "scope-video-recursive");
}

TEST(AccessManifests, FsPermissionSets) {
  const PermissionManifest& fs = manifest("fs");
  EXPECT_FALSE(fs.permission_sets.count("default"));
  const std::pair<const char*, Names> sets[] = {
      {"allow-app-meta", {"read-meta", "scope-app-index"}},
      {"allow-app-meta-recursive", {"read-meta", "scope-app-recursive"}},
      {"allow-download-read-recursive", {"read-all", "scope-download-recursive"}},
      {"allow-download-write-recursive", {"write-all", "scope-download-recursive"}},
      {"allow-video-write", {"write-all", "scope-video"}},
      {"deny-default", {"deny-webview-data-linux", "deny-webview-data-windows"}},
  };
  for (const auto& [identifier, members] : sets) EXPECT_EQ(fs.permission_sets.at(identifier).permissions, members);

  const Names keys = keys_of(fs.permission_sets);
  EXPECT_EQ(Names(keys.begin(), keys.begin() + 3), (Names{"allow-app-meta", "allow-app-meta-recursive", "allow-app-read"}));
  EXPECT_EQ(Names(keys.end() - 2, keys.end()), (Names{"allow-video-write-recursive", "deny-default"}));
  for (const auto& [identifier, set] : fs.permission_sets) {
    EXPECT_EQ(set.identifier, identifier);
    EXPECT_EQ(set.description, "");
    ASSERT_EQ(set.permissions.size(), 2u) << identifier;
    for (const std::string& member : set.permissions) EXPECT_TRUE(fs.permissions.count(member)) << member;
  }
}

TEST(AccessGlobalScopes, FsAndOpenerOnly) {
  EXPECT_EQ(keys_of(built_table().global_scopes), (Names{"fs", "opener"}));
  const weft::GlobalScope& fs = built_table().global_scopes.at("fs");
  EXPECT_EQ(paths_of(fs.allow), (Names{"$DOWNLOAD", "$DOWNLOAD/**", "$DOWNLOAD", "$DOWNLOAD/**"}));
  // They are the download scope of the two recursive download sets, one copy each.
  const std::vector<weft::ScopeValue>& once = *permission("fs", "scope-download-recursive").allow_scope;
  std::vector<weft::ScopeValue> twice = once;
  twice.insert(twice.end(), once.begin(), once.end());
  EXPECT_EQ(fs.allow, twice);
  for (const auto& [facility, scope] : built_table().global_scopes) EXPECT_TRUE(scope.deny.empty()) << facility;
  EXPECT_FALSE(built_table().global_scopes.count("dialog"));
}

}  // namespace
