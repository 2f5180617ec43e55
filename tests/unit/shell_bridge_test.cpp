// The command bridge: what it refuses before anything runs, how it routes, and that every call
// gets exactly one answer.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "command_bridge.h"
#include "shell_fixture.h"

namespace {

using shell_test::local_page;
using shell_test::remote_page;
using testing::HasSubstr;
using weft::Json;

struct BridgeTest : testing::Test {
  int handler_calls = 0;

  shell_test::Running start(weft::CommandHandler handler = nullptr) {
    weft::Builder builder;
    builder.invoke_handler([this, handler](weft::Invocation& call) {
      ++handler_calls;
      if (handler) return handler(call);
      if (call.command() != "echo") return false;
      call.resolve(call.args());
      return true;
    });
    return shell_test::run(builder, shell_test::make_context({"echo", "Echo", "missing", "plugin:app|version",
                                                              "plugin:app|nope", "plugin:nothing|here"}));
  }
};

TEST_F(BridgeTest, AnswersAGrantedAppCommand) {
  auto app = start();
  EXPECT_EQ(app.call("echo", {{"a", 1}}).value(), (Json{{"a", 1}}));
  EXPECT_EQ(app.backend.invoke("main", remote_page, false, "echo").value(), Json::object());
}

TEST_F(BridgeTest, RefusesMalformedMessagesWithoutDispatching) {
  auto app = start();
  const std::string key = app.backend.host().invoke_key();
  const weft::detail::PageOrigin origin{"main", "main", std::string(local_page), true};
  struct Case {
    std::string body;
    std::string error;
  };
  const Case cases[] = {
      {"not json", "not JSON"},
      {"[1, 2]", "not a JSON object"},
      {Json{{"cmd", "echo"}, {"args", Json::object()}}.dump(), "invoke key"},
      {Json{{"key", "wrong-key-of-20-char"}, {"cmd", "echo"}}.dump(), "invoke key"},
      {Json{{"key", key.substr(0, 19)}, {"cmd", "echo"}}.dump(), "invoke key"},
      {Json{{"key", key}, {"cmd", 5}}.dump(), "`cmd`"},
      {Json{{"key", key}, {"cmd", ""}}.dump(), "`cmd`"},
      {Json{{"key", key}, {"cmd", "echo"}, {"args", "text"}}.dump(), "`args`"},
      {Json{{"key", key}, {"cmd", "echo"}, {"args", {{"$weft_bytes", "%%%"}}}}.dump(), "base64"},
      {Json{{"key", key}, {"cmd", "plugin:app"}}.dump(), "invalid command key"},
  };
  for (const Case& c : cases) {
    const Json reply = Json::parse(app.backend.post_message(origin, c.body));
    EXPECT_EQ(reply["ok"], false) << c.body;
    EXPECT_THAT(reply["error"].get<std::string>(), HasSubstr(c.error)) << c.body;
  }
  EXPECT_EQ(handler_calls, 0);
}

TEST_F(BridgeTest, ChecksTheGrantsBeforeAnythingRuns) {
  auto app = start();
  EXPECT_EQ(app.call("cmd_secret").error().message, "Command cmd_secret not allowed");
  EXPECT_EQ(app.call("plugin:shell|execute").error().message, "Command plugin:shell|execute not allowed");
  // Granted to "main" only, and to https://app.example only.
  EXPECT_EQ(app.backend.invoke("other", local_page, true, "echo").error().message, "Command echo not allowed");
  EXPECT_EQ(app.backend.invoke("main", "https://evil.example/app", false, "echo").error().message,
            "Command echo not allowed");
  EXPECT_EQ(app.backend.invoke("main", "http://app.example/app", false, "echo").error().message,
            "Command echo not allowed");
  EXPECT_EQ(handler_calls, 0);
}

TEST_F(BridgeTest, UnknownCommandsAreNotFound) {
  auto app = start();
  EXPECT_EQ(app.call("missing").error().message, "Command missing not found");
  // Names are exact: the handler decides, and "Echo" is not "echo".
  EXPECT_EQ(app.call("Echo").error().message, "Command Echo not found");
  EXPECT_EQ(app.call("plugin:app|nope").error().message, "Command plugin:app|nope not found");
  EXPECT_EQ(app.call("plugin:nothing|here").error().message, "Command plugin:nothing|here not found");
}

TEST_F(BridgeTest, ArgumentDecodingGivesTheBridgeTexts) {
  auto app = start([](weft::Invocation& call) {
    if (call.command() == "echo") {
      weft::Result<std::string> path = call.text_argument("path");
      if (!path) {
        call.reject(path.error().message);
        return true;
      }
      weft::Result<std::optional<std::string>> folder = call.optional_text_argument("folder");
      if (!folder) {
        call.reject(folder.error().message);
        return true;
      }
      call.resolve(Json{{"path", *path}, {"folder", folder->value_or("(none)")}});
      return true;
    }
    return false;
  });
  EXPECT_EQ(app.call("echo", {{"path", "a"}}).value(), (Json{{"path", "a"}, {"folder", "(none)"}}));
  EXPECT_EQ(app.call("echo", {{"path", "a"}, {"folder", nullptr}}).value(),
            (Json{{"path", "a"}, {"folder", "(none)"}}));
  EXPECT_EQ(app.call("echo", {{"path", ""}, {"folder", "f"}, {"extra", 1}}).value(),
            (Json{{"path", ""}, {"folder", "f"}}));
  EXPECT_EQ(app.call("echo", Json::object()).error().message,
            "invalid args `path` for command `echo`: command echo missing required key path");
  EXPECT_THAT(app.call("echo", {{"path", 7}}).error().message,
              testing::StartsWith("invalid args `path` for command `echo`: invalid type: number"));
  EXPECT_THAT(app.call("echo", {{"path", nullptr}}).error().message,
              testing::StartsWith("invalid args `path` for command `echo`: invalid type: null"));
  EXPECT_THAT(app.call("echo", {{"path", "a"}, {"folder", true}}).error().message,
              testing::StartsWith("invalid args `folder` for command `echo`: invalid type: boolean"));
  EXPECT_EQ(app.call("echo", {{"$weft_bytes", "AAEC"}}).error().message,
            "invalid args `path` for command `echo`: command echo expected a value for key path but the IPC "
            "call used a bytes payload");
}

TEST_F(BridgeTest, ABytesBodyArrivesDecoded) {
  std::vector<std::uint8_t> received;
  auto app = start([&](weft::Invocation& call) {
    received = call.bytes();
    call.resolve(call.has_bytes_payload());
    return true;
  });
  EXPECT_EQ(app.call("echo", {{"$weft_bytes", "AAEC"}}).value(), true);
  EXPECT_EQ(received, (std::vector<std::uint8_t>{0, 1, 2}));
}

TEST_F(BridgeTest, EveryCallIsAnsweredExactlyOnce) {
  auto app = start([](weft::Invocation& call) {
    if (call.command() == "echo") {
      call.resolve("first");
      call.reject("second");
    }
    return true;  // "Echo" is claimed but never answered
  });
  const weft::detail::PageOrigin origin{"main", "main", std::string(local_page), true};
  int replies = 0;
  std::string reply;
  const Json message = {{"key", app.backend.host().invoke_key()}, {"cmd", "echo"}};
  app.backend.host().on_page_message(origin, message.dump(), [&](std::string text) {
    ++replies;
    reply = std::move(text);
  });
  app.backend.run_until_idle();
  EXPECT_EQ(replies, 1);
  EXPECT_EQ(Json::parse(reply), (Json{{"ok", true}, {"value", "first"}}));
  EXPECT_EQ(app.call("Echo").error().message, "Command Echo gave no answer");
}

TEST_F(BridgeTest, AnAnswerFromAnotherThreadReachesThePageOnTheMainThread) {
  std::thread worker;
  auto app = start([&](weft::Invocation& call) {
    worker = std::thread([later = std::move(call)]() mutable { later.resolve("later"); });
    return true;
  });
  const weft::detail::PageOrigin origin{"main", "main", std::string(local_page), true};
  std::thread::id replied_on;
  const Json message = {{"key", app.backend.host().invoke_key()}, {"cmd", "echo"}};
  app.backend.host().on_page_message(origin, message.dump(),
                                     [&](std::string) { replied_on = std::this_thread::get_id(); });
  worker.join();
  EXPECT_EQ(replied_on, std::thread::id());
  app.backend.run_until_idle();
  EXPECT_EQ(replied_on, std::this_thread::get_id());
}

TEST(CommandKeyTest, SplitsFacilityCommands) {
  const auto facility = weft::detail::split_command_key("plugin:deep-link|get_current").value();
  EXPECT_EQ(facility.facility, "deep-link");
  EXPECT_EQ(facility.command, "get_current");
  const auto app_command = weft::detail::split_command_key("cmd_target_url").value();
  EXPECT_EQ(app_command.facility, "");
  EXPECT_EQ(app_command.command, "cmd_target_url");
  for (const char* bad : {"plugin:", "plugin:x", "plugin:|cmd", "plugin:x|"}) {
    EXPECT_FALSE(weft::detail::split_command_key(bad).ok()) << bad;
  }
}

}  // namespace
