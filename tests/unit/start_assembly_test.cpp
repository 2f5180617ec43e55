// Start-up: what the program joins to the shell and in which order, on the headless backend with
// the built-in configuration.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/test_platform.h"
#include "app_assembly.h"
#include "backup_state.h"
#include "default_window_icon.h"
#include "dispatch_page_command.h"
#include "page_commands.h"
#include "shell_fixture.h"

namespace {

using testing::ElementsAre;
using weft::Json;

// Builds the app as the program does, from the assembled builder and a context built on this
// thread; unwrap fails the test on a build error.
weft::App build_assembled() {
  weft::Builder builder = tessivar::assemble_application(test_support::services());
  return builder.build(tessivar::build_context_on_thread(), test_support::test_platform()).unwrap();
}

// The nine shell facilities, path through tray, come first, then the program's nine in
// registration order.
TEST(StartAssemblyTest, TheShellsFacilitiesComeFirstThenTheNineInOrder) {
  weft::App app = build_assembled();
  EXPECT_THAT(app.handle().facility_names(),
              ElementsAre("path", "event", "window", "webview", "app", "resources", "image", "menu", "tray", "shell", "opener",
                          "fs", "os", "process", "updater", "dialog", "notification", "deep-link"));
}

// deep-link and updater receive their configured sections as they stand; the other seven get null.
TEST(StartAssemblyTest, OnlyDeepLinkAndUpdaterGetTheirSectionsUnchanged) {
  weft::App app = build_assembled();
  const weft::AppHandle handle = app.handle();
  const weft::FacilitySettings& sections = handle.context().config.facility_settings;
  EXPECT_EQ(handle.facility_settings("deep-link"), sections.at("deep-link"));
  EXPECT_EQ(handle.facility_settings("updater"), sections.at("updater"));
  EXPECT_EQ(handle.facility_settings("deep-link"), (Json{{"desktop", {{"schemes", {"tessivar"}}}}}));
  for (const char* name : {"shell", "opener", "fs", "os", "process", "dialog", "notification"}) {
    EXPECT_EQ(handle.facility_settings(name), nullptr) << name;
  }
}

// BackupState is managed from the start, and right after build its watcher is empty.
TEST(StartAssemblyTest, BackupStateIsManagedEmptyBeforeTheFirstCall) {
  weft::App app = build_assembled();
  tessivar::BackupState* state = app.handle().try_state<tessivar::BackupState>();
  ASSERT_NE(state, nullptr);
  // The watcher is read only under the state's mutex.
  std::lock_guard lock(state->mutex);
  EXPECT_FALSE(state->watcher.has_value());
}

TEST(StartAssemblyTest, TheStartPageReachesThePageCommandsThroughTheBridge) {
  shell_test::Running app(build_assembled());
  ASSERT_EQ(app.backend.windows().size(), 1u);
  EXPECT_EQ(app.backend.windows()[0].settings.label, "main");
  EXPECT_EQ(app.backend.windows()[0].content.url, "weft://localhost/index.html");
  // Comparing data pointers checks that the window holds the built-in icon's own buffer, not
  // merely equal pixels.
  EXPECT_EQ(app.backend.windows()[0].content.icon.rgba.data(), tessivar::default_window_icon().rgba.data());
  EXPECT_EQ(app.call("cmd_target_url").value(), tessivar::target_url(test_support::services()));
}

// Dispatch matches names byte for byte: the other-case and trailing-space names are granted yet
// still not found.
TEST(DispatchPageCommandTest, NamesAreExactAndCaseSensitive) {
  weft::GeneratedContext context = shell_test::make_context({"cmd_target_url", "CMD_TARGET_URL", "cmd_target_url "});
  weft::Builder builder;
  builder.invoke_handler(tessivar::dispatch_page_command);
  auto app = shell_test::run(builder, std::move(context));
  EXPECT_TRUE(app.call("cmd_target_url").ok());
  EXPECT_EQ(app.call("CMD_TARGET_URL").error().message, "Command CMD_TARGET_URL not found");
  // The message repeats the name as sent, hence the double space.
  EXPECT_EQ(app.call("cmd_target_url ").error().message, "Command cmd_target_url  not found");
}

}  // namespace
