// "plugin:opener|open_url", "open_path" and "reveal_item_in_dir" against the opener's global scope:
// the built-in one admits no path, a table of our own admits some.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/test_platform.h"
#include "facility_fixture.h"
#include "support/desktop_session.h"
#include "support/scratch_folder.h"
#include "weft/facilities.h"

namespace {

using testing::ElementsAre;
using weft::Json;

TEST(OpenerFacilityTest, OpensWhatTheBuiltInScopeAdmits) {
  const struct {
    const char* url;
    // A null entry marks a URL that the call must refuse without handing anything to the backend.
    const char* opened;  // nullptr: refused
  } cases[] = {
      {"https://example.com/a?b#c", "https://example.com/a?b#c"},
      {"http://example.com", "http://example.com/"},
      {"HTTP://EXAMPLE.COM/X", "http://example.com/X"},
      {"mailto:help@example.com?subject=Hi", "mailto:help@example.com?subject=Hi"},
      {"tel:+15550100", "tel:+15550100"},
      {"file:///etc/passwd", nullptr},
      {"javascript:alert(1)", nullptr},
      {"data:text/plain,x", nullptr},
      {"ftp://example.com/", nullptr},
      {"httpsx://example.com/", nullptr},
      {"example.com", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    // A new app per case stops one case's opened address from appearing in the next case's list.
    shell_test::Running app = facility_test::run_with({weft::facilities::opener()});
    weft::Result<Json> answer = app.call("plugin:opener|open_url", {{"url", c.url}});
    if (c.opened != nullptr) {
      ASSERT_TRUE(answer.ok()) << c.url << ": " << answer.error().message;
      // ElementsAre requires exactly one recorded address in its normalised form, so a double open
      // or an address passed on as written would fail.
      EXPECT_THAT(app.backend.opened_addresses(), ElementsAre(c.opened)) << c.url;
    } else {
      EXPECT_FALSE(answer.ok()) << c.url;
      // A refusal must stop before the backend: the list stays empty as well as the call failing.
      EXPECT_TRUE(app.backend.opened_addresses().empty()) << c.url;
    }
  }
}

// The two refusals come from different checks. A scheme outside the built-in scope is reported as
// a scope refusal, while text without a scheme fails parsing first and is reported as not an
// absolute URL. Both messages begin with the command name and the address as given.
TEST(OpenerFacilityTest, ARefusalNamesTheAddressAndTheReason) {
  shell_test::Running app = facility_test::run_with({weft::facilities::opener()});
  weft::Result<Json> scheme = app.call("plugin:opener|open_url", {{"url", "file:///etc/passwd"}});
  ASSERT_FALSE(scheme.ok());
  EXPECT_EQ(scheme.error().message, "open_url file:///etc/passwd: not allowed by the opener's scope");
  weft::Result<Json> relative = app.call("plugin:opener|open_url", {{"url", "example.com"}});
  ASSERT_FALSE(relative.ok());
  EXPECT_EQ(relative.error().message, "open_url example.com: not an absolute URL");
}

// Builds a global scope whose entries are all of kind "url", moving the strings out of the
// by-value vectors. Patterns are not checked here; a bad one fails only when the app is built.
weft::GlobalScope url_scope(std::vector<std::string> allow, std::vector<std::string> deny) {
  weft::GlobalScope scope;
  for (std::string& url : allow) scope.allow.push_back(weft::make_scope_entry("url", std::move(url)));
  for (std::string& url : deny) scope.deny.push_back(weft::make_scope_entry("url", std::move(url)));
  return scope;
}

// Unlike facility_test::run_with, this allows only open_url in the generated context and, when a
// scope is given, inserts it as the opener's global scope in the access table. The result of
// insert_global_scope is discarded.
shell_test::Running run_with_scope(std::optional<weft::GlobalScope> scope) {
  weft::Builder builder;
  builder.add_plugin(weft::facilities::opener());
  weft::GeneratedContext context = shell_test::make_context({"plugin:opener|open_url"});
  // With nullopt nothing is inserted, and the test for a missing scope relies on that.
  if (scope) (void)weft::insert_global_scope(context.access_table, "opener", std::move(*scope));
  return shell_test::run(builder, std::move(context));
}

TEST(OpenerFacilityTest, ADenyEntryWinsOverAnAllowEntry) {
  shell_test::Running app = run_with_scope(url_scope({"https://*", "https://blocked.example/*"}, {"https://blocked.example/*"}));
  EXPECT_TRUE(app.call("plugin:opener|open_url", {{"url", "https://example.com/"}}).ok());
  EXPECT_FALSE(app.call("plugin:opener|open_url", {{"url", "https://blocked.example/page"}}).ok());
  // The check sees the address as it is opened, whatever case the page wrote.
  EXPECT_FALSE(app.call("plugin:opener|open_url", {{"url", "HTTPS://BLOCKED.EXAMPLE/page"}}).ok());
  // Only the first call reached the backend; neither refusal of the blocked host opened anything.
  EXPECT_THAT(app.backend.opened_addresses(), ElementsAre("https://example.com/"));
}

TEST(OpenerFacilityTest, WithoutAScopeNothingIsAdmitted) {
  // The command is allowed but no scope is inserted, so the opener admits no URL at all and does
  // not fall back to the built-in scope.
  shell_test::Running app = run_with_scope(std::nullopt);
  EXPECT_FALSE(app.call("plugin:opener|open_url", {{"url", "https://example.com/"}}).ok());
  EXPECT_TRUE(app.backend.opened_addresses().empty());
}

TEST(OpenerFacilityTest, AScopePatternThatDoesNotCompileFailsTheBuild) {
  weft::Builder builder;
  builder.add_plugin(weft::facilities::opener());
  // The context allows no command, so the failure can only come from building the facility.
  // "[z-a]" is a pattern that does not compile, and the error names both the facility and the
  // failing entry.
  weft::GeneratedContext context = shell_test::make_context({});
  (void)weft::insert_global_scope(context.access_table, "opener", url_scope({"https://*"}, {"https://[z-a]"}));
  weft::Result<weft::App> app = builder.build(std::move(context), test_support::test_platform());
  ASSERT_FALSE(app.ok());
  EXPECT_THAT(app.error().message, testing::HasSubstr("facility `opener` failed to initialise: scope entry `https://[z-a]`"));
}

// The built-in scope has no path entries, so open_path and reveal_item_in_dir are refused with the
// scope message. open_url with a "with" argument is refused too, even for an address the built-in
// scope admits, and nothing reaches the backend.
TEST(OpenerFacilityTest, RefusesToOpenOrRevealPaths) {
  shell_test::Running app = facility_test::run_with({weft::facilities::opener()});
  weft::Result<Json> opened = app.call("plugin:opener|open_path", {{"path", "/home/user/Downloads/photo.jpg"}});
  ASSERT_FALSE(opened.ok());
  EXPECT_EQ(opened.error().message, "open_path /home/user/Downloads/photo.jpg: not allowed by the opener's scope");
  weft::Result<Json> revealed = app.call("plugin:opener|reveal_item_in_dir", {{"paths", {"/etc/passwd"}}});
  ASSERT_FALSE(revealed.ok());
  EXPECT_EQ(revealed.error().message, "reveal_item_in_dir /etc/passwd: not allowed by the opener's scope");
  EXPECT_FALSE(app.call("plugin:opener|open_url", {{"url", "https://example.com/"}, {"with", "xdg-open"}}).ok());
  EXPECT_TRUE(app.backend.opened_addresses().empty());
}

// Each pair is a path pattern plus a flag: true puts it in allow, false puts it in deny. Entries
// are of kind "path", and the context allows open_path and reveal_item_in_dir but not open_url.
shell_test::Running run_with_paths(const std::vector<std::pair<std::string, bool>>& entries) {
  weft::GlobalScope scope;
  for (const auto& [path, allowed] : entries) {
    (allowed ? scope.allow : scope.deny).push_back(weft::make_scope_entry("path", path));
  }
  weft::Builder builder;
  builder.add_plugin(weft::facilities::opener());
  weft::GeneratedContext context =
      shell_test::make_context({"plugin:opener|open_path", "plugin:opener|reveal_item_in_dir"});
  (void)weft::insert_global_scope(context.access_table, "opener", std::move(scope));
  return shell_test::run(builder, std::move(context));
}

TEST(OpenerFacilityTest, PathsAdmittedByTheTablesPathEntriesAreOpened) {
  test_support::ScratchFolder folder;
  const std::string root = folder.path().string();
  test_support::write_file(folder / "a photo.jpg", "x");
  std::filesystem::create_directory(folder / "private");
  // Everything below the scratch folder is allowed except the subtree under "private", which the
  // deny entry removes.
  shell_test::Running app = run_with_paths({{root + "/**", true}, {root + "/private/**", false}});
  const struct {
    std::string path;
    const char* opened;  // nullptr: refused
  } cases[] = {
      {root + "/a photo.jpg", "/a%20photo.jpg"},
      {root + "/sub/../a photo.jpg", "/a%20photo.jpg"},
      {root, nullptr},  // "/**" reaches below the folder, not the folder itself
      {root + "/private", nullptr},
      {root + "/private/key", nullptr},
      {root + "/../etc/passwd", nullptr},
      {"relative/path", nullptr},
      {"", nullptr},
  };
  // One app serves every case, so success means the list grew by exactly one and refusal means its
  // size did not change.
  for (const auto& c : cases) {
    const std::size_t before = app.backend.opened_addresses().size();
    const weft::Result<Json> answer = app.call("plugin:opener|open_path", {{"path", c.path}});
    if (c.opened != nullptr) {
      ASSERT_TRUE(answer.ok()) << c.path << ": " << answer.error().message;
      ASSERT_EQ(app.backend.opened_addresses().size(), before + 1) << c.path;
      EXPECT_EQ(app.backend.opened_addresses().back(), "file://" + root + c.opened) << c.path;
    } else {
      EXPECT_FALSE(answer.ok()) << c.path;
      EXPECT_EQ(app.backend.opened_addresses().size(), before) << c.path;
    }
  }
}

TEST(OpenerFacilityTest, WithoutAFileManagerRevealingOpensTheItemsFolder) {
  // Runs with a desktop session built with false. The monitor log must show that a ShowItems call
  // was made, and afterwards the backend must have opened the folder that holds the items.
  test_support::DesktopSession session(false);
  ASSERT_TRUE(session.ready()) << session.failure();
  test_support::ScratchFolder folder;
  const std::string root = folder.path().string();
  shell_test::Running app = run_with_paths({{root + "/**", true}});
  // Both items are in "docs", which was never created, and the expectation below requires that
  // folder to be opened exactly once rather than once per item.
  ASSERT_TRUE(app.call("plugin:opener|reveal_item_in_dir", {{"paths", {root + "/docs/a.txt", root + "/docs/b.txt"}}}).ok());
  // The monitor writes what it saw a moment later.
  EXPECT_TRUE(test_support::DesktopSession::wait_for(
      [&] { return session.monitor_log().find("member=ShowItems") != std::string::npos; }));
  EXPECT_THAT(app.backend.opened_addresses(), ElementsAre("file://" + root + "/docs"));
  // One path outside the scope refuses the whole call.
  EXPECT_FALSE(app.call("plugin:opener|reveal_item_in_dir", {{"paths", {root + "/a", "/etc/passwd"}}}).ok());
  // An empty list of paths is refused as well.
  EXPECT_FALSE(app.call("plugin:opener|reveal_item_in_dir", {{"paths", Json::array()}}).ok());
  // Neither refused call added an address, so the only entry is the one from the first reveal.
  EXPECT_EQ(app.backend.opened_addresses().size(), 1u);
}

}  // namespace
