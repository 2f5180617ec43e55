/*
 * Checks the shape of the application's built-in allow table and that its keys are exactly what
 * its own permission manifests imply. Each key holds three or six grants, cycling through local
 * content, the deployment origin and its subdomains, all for window "main" with no web-view
 * pattern or scope; the counts pin the table's size overall and per facility. Another test checks
 * that all remote grants share two compiled URL patterns. The last one rebuilds the key set from
 * the manifests' default sets and a few named extras and compares it to the table's keys.
 */
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "access_table.h"
#include "deployment_settings.h"

namespace {

using Names = std::vector<std::string>;

// Built once on first use and shared by every test.
const weft::AccessTable& app_table() {
  static const weft::AccessTable built = tessivar::build_access_table();
  return built;
}

// The texts the two remote contexts must carry: the origin itself and any of its subdomains.
const std::string origin_pattern = std::string("https://") + tessivar::deployment::web_host;
const std::string subdomain_pattern = std::string("https://*.") + tessivar::deployment::web_host;

// "local", or the remote pattern's text.
std::string context_text(const weft::CommandGrant& grant) {
  // Anything not local is read as remote; std::get throws std::bad_variant_access if the context
  // holds anything else.
  if (std::holds_alternative<weft::LocalContext>(grant.context)) return "local";
  return std::get<weft::RemoteContext>(grant.context).url->text();
}

TEST(AccessGrants, KeysAndEntryCounts) {
  const weft::CommandGrants& grants = app_table().allowed_commands;
  // 157 keys; begin and rbegin check the first and last key in the map's order.
  ASSERT_EQ(grants.size(), 157u);
  EXPECT_EQ(grants.begin()->first, "cmd_read_dropped_file");
  EXPECT_EQ(grants.rbegin()->first, "plugin:window|title");
  std::size_t entries = 0, local = 0, remote = 0, six = 0;
  for (const auto& [key, list] : grants) {
    SCOPED_TRACE(key);
    // Six entries are the three-context cycle twice, so i % 3 picks the expected context in both
    // halves.
    ASSERT_TRUE(list.size() == 3 || list.size() == 6);
    if (list.size() == 6) ++six;
    const Names expected_contexts{"local", origin_pattern, subdomain_pattern};
    for (std::size_t i = 0; i < list.size(); ++i) {
      const weft::CommandGrant& grant = list[i];
      EXPECT_EQ(context_text(grant), expected_contexts[i % 3]);
      ASSERT_EQ(grant.windows.size(), 1u);
      EXPECT_EQ(grant.windows[0].text(), "main");
      EXPECT_TRUE(grant.webviews.empty());
      EXPECT_FALSE(grant.scope_id.has_value());
      ++entries;
      // The conditional picks which counter the increment applies to: position 0 of each cycle is
      // local.
      ++(i % 3 == 0 ? local : remote);
    }
  }
  // Worked totals: 97 keys with three entries and 60 with six give 291 + 360 = 651 entries, a
  // third of them local (217) and the rest remote (434).
  EXPECT_EQ(entries, 651u);
  EXPECT_EQ(local, 217u);
  EXPECT_EQ(remote, 434u);
  EXPECT_EQ(six, 60u);
  EXPECT_EQ(grants.at("plugin:window|title").size(), 6u);
  EXPECT_EQ(grants.at("plugin:fs|read_file").size(), 3u);
  // With no deny grants and no command scopes, the allow list alone decides.
  EXPECT_TRUE(app_table().denied_commands.empty());
  EXPECT_TRUE(app_table().command_scopes.empty());
}

// Keys and keys with six entries per facility ("" for the application's bare keys).
TEST(AccessGrants, PerFacility) {
  struct Counts {
    std::size_t keys = 0;
    std::size_t six = 0;
  };
  std::map<std::string, Counts> by_facility;
  for (const auto& [key, list] : app_table().allowed_commands) {
    std::string facility;
    // For "plugin:fs|read_file" the facility is the text between the 7-byte prefix and '|', "fs";
    // keys without the prefix are counted under "".
    if (key.rfind("plugin:", 0) == 0) facility = key.substr(7, key.find('|') - 7);
    Counts& counts = by_facility[facility];
    ++counts.keys;
    if (list.size() == 6) ++counts.six;
  }
  // Key totals add up to 157 and six-entry totals to 60, matching KeysAndEntryCounts.
  const std::map<std::string, std::pair<std::size_t, std::size_t>> expected = {
      {"", {4, 0}},         {"app", {8, 8}},       {"deep-link", {1, 1}}, {"dialog", {3, 0}},
      {"event", {4, 4}},    {"fs", {24, 4}},       {"image", {5, 0}},     {"menu", {22, 0}},
      {"notification", {16, 3}}, {"opener", {3, 2}}, {"os", {7, 2}},      {"path", {8, 0}},
      {"process", {2, 0}},  {"resources", {1, 0}}, {"shell", {1, 0}},     {"tray", {12, 0}},
      {"updater", {4, 4}},  {"webview", {4, 4}},   {"window", {28, 28}},
  };
  // Equal sizes plus a match for every expected facility make the two facility sets equal.
  ASSERT_EQ(by_facility.size(), expected.size());
  for (const auto& [facility, counts] : expected) {
    EXPECT_EQ(by_facility[facility].keys, counts.first) << facility;
    EXPECT_EQ(by_facility[facility].six, counts.second) << facility;
  }
  for (const char* key : {"plugin:fs|exists", "plugin:fs|open", "plugin:fs|write", "plugin:fs|write_file",
                          "plugin:notification|notify", "plugin:opener|open_url", "plugin:os|platform",
                          "plugin:app|weft_version"})
    EXPECT_EQ(app_table().allowed_commands.at(key).size(), 6u) << key;
}

TEST(AccessGrants, CopiesShareTheCompiledUrlPatterns) {
  std::set<const weft::UrlPattern*> patterns;
  for (const auto& [key, list] : app_table().allowed_commands)
    for (const weft::CommandGrant& grant : list)
      if (const auto* remote = std::get_if<weft::RemoteContext>(&grant.context)) patterns.insert(remote->url.get());
  // Counting distinct pattern objects by address: 2 means every remote grant points at one of the
  // two compiled patterns, the origin one or the subdomain one.
  EXPECT_EQ(patterns.size(), 2u);
}

// The allow permissions a default set reaches, with "core:x:default" members followed.
void collect_default_commands(const std::string& key, std::set<std::string>& commands) {
  // at throws for an unknown manifest key, and the default set is read without a check, so every
  // manifest reached must have one.
  const weft::PermissionManifest& manifest = app_table().manifests.at(key);
  for (const std::string& member : manifest.default_set->permissions) {
    // A member with a colon, such as "core:x:default", names another manifest by the text before
    // its last colon, whose default set is followed in turn; other members are looked up as
    // permissions of this manifest, and unknown ones add nothing.
    if (const std::size_t colon = member.rfind(':'); colon != std::string::npos) {
      collect_default_commands(member.substr(0, colon), commands);
      continue;
    }
    if (auto permission = manifest.permissions.find(member); permission != manifest.permissions.end())
      commands.insert(permission->second.allowed_commands.begin(), permission->second.allowed_commands.end());
  }
}

void add_keys(const std::string& manifest_key, const std::set<std::string>& commands, std::set<std::string>& keys) {
  // Manifest keys with the "core:" prefix lose it, so "core:window" gives keys
  // "plugin:window|...", while other manifests keep their own name.
  const std::string facility = manifest_key.rfind("core:", 0) == 0 ? manifest_key.substr(5) : manifest_key;
  for (const std::string& command : commands) keys.insert("plugin:" + facility + "|" + command);
}

// What the manifests say the page may call, derived from them alone, is exactly what the
// grants allow: the default sets (core through its references), fs's read-all and write-all,
// the opener's open_path, and the application's page commands.
TEST(AccessGrants, AgreeWithTheManifests) {
  std::set<std::string> derived;
  // Each member of core's default set names a manifest by the text before its last colon, whose
  // default set is then expanded.
  for (const std::string& member : app_table().manifests.at("core").default_set->permissions) {
    std::set<std::string> commands;
    const std::string key = member.substr(0, member.rfind(':'));
    collect_default_commands(key, commands);
    add_keys(key, commands, derived);
  }
  // Facilities that are granted their default sets as they stand.
  for (const char* key : {"deep-link", "dialog", "notification", "opener", "os", "process", "shell", "updater"}) {
    std::set<std::string> commands;
    collect_default_commands(key, commands);
    add_keys(key, commands, derived);
  }
  // fs contributes its read-all and write-all groups rather than its default set.
  const weft::PermissionManifest& fs = app_table().manifests.at("fs");
  std::set<std::string> fs_commands;
  for (const char* group : {"read-all", "write-all"}) {
    const Names& commands = fs.permissions.at(group).allowed_commands;
    fs_commands.insert(commands.begin(), commands.end());
  }
  add_keys("fs", fs_commands, derived);
  add_keys("opener", {"open_path"}, derived);
  // The application's own permissions add their commands as they are, with no plugin prefix.
  for (const auto& [identifier, permission] : app_table().manifests.at("__app-acl__").permissions)
    derived.insert(permission.allowed_commands.begin(), permission.allowed_commands.end());

  std::set<std::string> granted;
  for (const auto& [key, list] : app_table().allowed_commands) granted.insert(key);
  // Set equality checks both ways: no grant beyond the manifests and no derived command left out.
  EXPECT_EQ(derived, granted);
  // Sample keys that must stay outside the granted set.
  for (const char* absent : {"plugin:shell|execute", "plugin:shell|spawn", "plugin:deep-link|register",
                             "plugin:fs|size", "plugin:os|hostname", "plugin:window|set_title",
                             "plugin:webview|print", "plugin:app|app_hide"})
    EXPECT_FALSE(granted.count(absent)) << absent;
}

}  // namespace
