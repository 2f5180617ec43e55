// "plugin:notification|…" against a real notification server (Debian's notification-daemon) on a
// private session bus under a private Xvfb display; dbus-monitor shows what reached the bus.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "facility_fixture.h"
#include "support/desktop_session.h"
#include "weft/facilities.h"

namespace {

using testing::HasSubstr;
using testing::Not;
using weft::Json;

shell_test::Running run_notifications() {
  // The notification facility is built on the real platform services, so it talks to the session
  // bus that DesktopSession sets up.
  return facility_test::run_with({weft::facilities::notification(test_support::services())});
}

// The callbacks the page received, from the scripts the headless backend recorded.
std::vector<Json> callback_payloads(const shell_test::Running& app, std::uint64_t handler) {
  // Each callback reaches the page as a runCallback script naming the handler, so matching this
  // prefix finds one handler's payloads.
  const std::string prefix = "window.__WEFT_INTERNALS__.runCallback(" + std::to_string(handler) + ",";
  std::vector<Json> payloads;
  for (const std::string& script : app.backend.evaluated_scripts("main")) {
    const std::size_t at = script.find(prefix);
    if (at == std::string::npos) continue;
    const std::string rest = script.substr(at + prefix.size());
    // The text after the prefix, less its last two characters, is parsed as the payload; scripts
    // are read in order, so payloads come in order of delivery.
    payloads.push_back(Json::parse(rest.substr(0, rest.size() - 2)));
  }
  return payloads;
}

class NotificationFacilityTest : public testing::Test {
 protected:
  // The session member starts before SetUp runs; if it could not start, the test stops here with
  // the reason.
  void SetUp() override { ASSERT_TRUE(session.ready()) << session.failure(); }
  // true starts the session with a notification server; the test without a server below passes
  // false.
  test_support::DesktopSession session{true};
};

TEST_F(NotificationFacilityTest, ANotificationReachesTheServerWithItsTitleBodyAndIcon) {
  shell_test::Running app = run_notifications();
  EXPECT_EQ(app.call("plugin:notification|is_permission_granted").unwrap(), true);
  EXPECT_EQ(app.call("plugin:notification|permission_state").unwrap(), "granted");
  // With a server present, a permission request makes no change and just answers granted.
  EXPECT_EQ(app.call("plugin:notification|request_permission").unwrap(), "granted");

  const Json options = {{"title", "Backup done"}, {"body", "12 photos <b>saved</b>"}, {"icon", "/tmp/icon one.png"}};
  const Json id = app.call("plugin:notification|notify", {{"options", options}}).unwrap();
  // On a fresh app the first notification answers id 1.
  EXPECT_EQ(id, 1);
  // Bus traffic arrives asynchronously, so the monitor log is polled until the Notify call shows
  // up before anything is checked.
  ASSERT_TRUE(test_support::DesktopSession::wait_for(
      [&] { return session.monitor_log().find("member=Notify") != std::string::npos; }));
  const std::string log = session.monitor_log();
  EXPECT_THAT(log, HasSubstr("string \"Sample\""));
  EXPECT_THAT(log, HasSubstr("string \"Backup done\""));
  // The icon path is sent as a file URI, with its space percent-encoded as %20.
  EXPECT_THAT(log, HasSubstr("string \"file:///tmp/icon%20one.png\""));
  // notification-daemon reads markup, so the page's text reaches it escaped.
  EXPECT_THAT(log, HasSubstr("string \"12 photos &lt;b&gt;saved&lt;/b&gt;\""));

  const Json active = app.call("plugin:notification|get_active").unwrap();
  ASSERT_EQ(active.size(), 1u);
  EXPECT_EQ(active[0]["id"], 1);
  EXPECT_EQ(active[0]["title"], "Backup done");
}

TEST_F(NotificationFacilityTest, RemovingAnActiveNotificationClosesItOnTheServer) {
  shell_test::Running app = run_notifications();
  // The first notification asks for id 7 and the second takes its own, so the removal by id below
  // can pick out just the first.
  ASSERT_TRUE(app.call("plugin:notification|notify", {{"options", {{"title", "One"}, {"id", 7}}}}).ok());
  ASSERT_TRUE(app.call("plugin:notification|notify", {{"options", {{"title", "Two"}}}}).ok());
  ASSERT_TRUE(app.call("plugin:notification|remove_active", {{"notifications", Json::array({{{"id", 7}}})}}).ok());
  // Removing an active notification is checked by the CloseNotification call it sends to the
  // server.
  EXPECT_TRUE(test_support::DesktopSession::wait_for(
      [&] { return session.monitor_log().find("member=CloseNotification") != std::string::npos; }));
  Json active = app.call("plugin:notification|get_active").unwrap();
  ASSERT_EQ(active.size(), 1u);
  EXPECT_EQ(active[0]["title"], "Two");
  // Without a list, remove_active removes all that are left.
  ASSERT_TRUE(app.call("plugin:notification|remove_active").ok());
  EXPECT_TRUE(app.call("plugin:notification|get_active").unwrap().empty());
}

TEST_F(NotificationFacilityTest, ActionsReachTheServerAndClosingsReachThePagesListener) {
  shell_test::Running app = run_notifications();
  // The action type is registered first; a notify that names it takes its actions, whose title
  // "Open folder" then shows in the Notify call.
  const Json types = Json::array({{{"id", "backup"}, {"actions", Json::array({{{"id", "open"}, {"title", "Open folder"}}})}}});
  ASSERT_TRUE(app.call("plugin:notification|register_action_types", {{"types", types}}).ok());
  ASSERT_TRUE(app.call("plugin:notification|register_listener", {{"event", "actionPerformed"}, {"handler", 11}}).ok());
  ASSERT_TRUE(app.call("plugin:notification|register_listener", {{"event", "closed"}, {"handler", 12}}).ok());
  ASSERT_TRUE(app.call("plugin:notification|notify", {{"options", {{"title", "Saved"}, {"actionTypeId", "backup"}}}}).ok());
  ASSERT_TRUE(test_support::DesktopSession::wait_for(
      [&] { return session.monitor_log().find("string \"Open folder\"") != std::string::npos; }));

  // Another program closes it through the server, which reports the closing.
  session.run("gdbus call --session --dest org.freedesktop.Notifications --object-path "
              "/org/freedesktop/Notifications --method org.freedesktop.Notifications.CloseNotification 1");
  // The closing comes back from the server asynchronously, so the backend is run until handler 12
  // has a payload.
  ASSERT_TRUE(app.backend.run_until([&] { return !callback_payloads(app, 12).empty(); }));
  // The payload gives the reason and the notification as it was shown.
  const Json closed = callback_payloads(app, 12).at(0);
  EXPECT_EQ(closed["reason"], "closed");
  EXPECT_EQ(closed["notification"]["title"], "Saved");
  EXPECT_TRUE(callback_payloads(app, 11).empty()) << "no action was chosen";
  EXPECT_TRUE(app.call("plugin:notification|get_active").unwrap().empty());
}

TEST_F(NotificationFacilityTest, ABadNotificationIsRefusedAndNothingReachesTheServer) {
  shell_test::Running app = run_notifications();
  const struct {
    Json args;
    const char* error;
  } cases[] = {
      {Json::object(), "notify: no notification options given"},
      {{{"options", {{"body", "no title"}}}}, "notify: a notification needs a title"},
      {{{"options", {{"title", ""}}}}, "notify: a notification needs a title"},
      {{{"options", {{"title", 5}}}}, "notification options: `title` is not a text"},
      {{{"options", {{"title", "x"}, {"colour", "red"}}}}, "notification options: unknown option `colour`"},
      {{{"options", {{"title", "x"}, {"id", -1}}}}, "notification options: `id` is not a number from 1 to 2147483647"},
      {{{"options", {{"title", "x"}, {"actionTypeId", "none"}}}}, "notify: no action type `none` is registered"},
      {{{"options", {{"title", "x"}, {"schedule", {{"at", 1}}}}}}, "scheduling a notification is not supported on Linux"},
  };
  for (const auto& c : cases) {
    const weft::Result<Json> answer = app.call("plugin:notification|notify", c.args);
    ASSERT_FALSE(answer.ok()) << c.args.dump();
    EXPECT_EQ(answer.error().message, c.error) << c.args.dump();
  }
  // One bad notification in a batch shows none of them.
  const Json batch = Json::array({{{"title", "fine"}}, {{"body", "no title"}}});
  // The first notification in the batch is fine, yet the final monitor check shows it was never
  // sent.
  EXPECT_FALSE(app.call("plugin:notification|batch", {{"notifications", batch}}).ok());
  // "clicked" is not an event this facility accepts, and an action type with no id is refused.
  EXPECT_FALSE(app.call("plugin:notification|register_listener", {{"event", "clicked"}, {"handler", 1}}).ok());
  EXPECT_FALSE(app.call("plugin:notification|register_action_types", {{"types", Json::array({{{"actions", Json::array()}}})}}).ok());
  // No Notify call appears on the bus after any of the refusals in this test.
  EXPECT_THAT(session.monitor_log(), Not(HasSubstr("member=Notify")));
}

TEST_F(NotificationFacilityTest, WhatTheDesktopLacksIsNotSupportedOnLinux) {
  shell_test::Running app = run_notifications();
  for (const char* command : {"create_channel", "delete_channel", "list_channels"}) {
    const weft::Result<Json> answer = app.call(std::string("plugin:notification|") + command);
    ASSERT_FALSE(answer.ok()) << command;
    // The channel commands are refused with their own name in the message.
    EXPECT_EQ(answer.error().message, std::string(command) + " is not supported on Linux");
  }
  // get_pending answers an empty list and cancel is accepted.
  EXPECT_EQ(app.call("plugin:notification|get_pending").unwrap(), Json::array());
  EXPECT_TRUE(app.call("plugin:notification|cancel", {{"notifications", Json::array({1, 2})}}).ok());
  const Json ids = app.call("plugin:notification|batch",
                            {{"notifications", Json::array({{{"title", "a"}}, {{"title", "b"}}})}}).unwrap();
  // A batch answers one id per notification, in order, starting from 1 on a fresh app.
  EXPECT_EQ(ids, Json::array({1, 2}));
}

TEST(NotificationFacilityWithoutServerTest, PermissionIsDeniedAndANotificationSaysWhy) {
  // false starts the session with no notification server on the bus, so permission is reported as
  // denied.
  test_support::DesktopSession session(false);
  ASSERT_TRUE(session.ready()) << session.failure();
  shell_test::Running app = run_notifications();
  EXPECT_EQ(app.call("plugin:notification|is_permission_granted").unwrap(), false);
  EXPECT_EQ(app.call("plugin:notification|permission_state").unwrap(), "denied");
  EXPECT_EQ(app.call("plugin:notification|request_permission").unwrap(), "denied");
  const weft::Result<Json> answer = app.call("plugin:notification|notify", {{"options", {{"title", "x"}}}});
  ASSERT_FALSE(answer.ok());
  // Rather than failing silently, notify says why it refused.
  EXPECT_THAT(answer.error().message, HasSubstr("no notification server on the session bus"));
}

}  // namespace
