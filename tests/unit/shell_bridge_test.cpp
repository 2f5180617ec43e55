// The command bridge: what it refuses before anything runs, how it routes, and that every call
// gets exactly one answer.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <thread>

#include "command_bridge.h"
#include "json_depth.h"
#include "weft/base64.h"
#include "shell_fixture.h"

namespace {

using shell_test::local_page;
using shell_test::remote_page;
using testing::HasSubstr;
using weft::Json;

// Reads the text alternative of a page reply; std::get throws std::bad_variant_access if the reply
// holds another alternative.
const std::string& reply_text(const weft::detail::PageReply& reply) { return std::get<std::string>(reply); }

// Each test starts its own shell. handler_calls counts every call that reaches the invoke handler,
// including the ones it declines, so a test can prove that a refusal happened before dispatch.
struct BridgeTest : testing::Test {
  int handler_calls = 0;

  shell_test::Running start(weft::CommandHandler handler = nullptr) {
    weft::Builder builder;
    builder.invoke_handler([this, handler](weft::Invocation& call) {
      ++handler_calls;
      // A test's own handler replaces the default routing entirely, and its return value says
      // whether it claimed the command.
      if (handler) return handler(call);
      if (call.command() == "echo_bytes") {
        call.resolve_bytes(call.bytes());
        return true;
      }
      // Returning false leaves the command unclaimed, which the bridge reports as "Command ... not
      // found".
      if (call.command() != "echo") return false;
      call.resolve(call.args());
      return true;
    });
    // These are the granted command names; any other name is refused as not allowed without the
    // handler running.
    return shell_test::run(builder, shell_test::make_context({"echo", "echo_bytes", "Echo", "missing",
                                                              "plugin:app|version", "plugin:app|nope",
                                                              "plugin:nothing|here"}));
  }
};

TEST_F(BridgeTest, AnswersAGrantedAppCommand) {
  auto app = start();
  EXPECT_EQ(app.call("echo", {{"a", 1}}).value(), (Json{{"a", 1}}));
  // A call with no arguments reaches the handler with an empty object as its arguments, which the
  // echo returns.
  EXPECT_EQ(app.backend.invoke("main", remote_page, "echo").value(), Json::object());
}

// Bytes go both ways as bytes: a body sent as bytes comes back as the bytes of the reply, not
// as JSON, and each kind of answer is only what it is.
TEST_F(BridgeTest, ACallResolvedWithBytesAnswersTheBytesThemselves) {
  auto app = start();
  // A quote and a closing brace would end a JSON text, so getting them back unchanged shows the
  // reply travels as bytes.
  const std::vector<std::uint8_t> bytes = {0, 1, 0xfe, 0xff, '"', '}'};
  const Json body = {{"$weft_bytes", weft::encode_base64(bytes)}};
  EXPECT_EQ(app.backend.invoke_for_bytes("main", local_page, "echo_bytes", body).value(), bytes);
  // With no body the handler sees empty bytes, and an empty byte reply is still a byte reply
  // rather than JSON.
  EXPECT_EQ(app.backend.invoke_for_bytes("main", local_page, "echo_bytes").value(), std::vector<std::uint8_t>());
  EXPECT_EQ(app.backend.invoke("main", local_page, "echo_bytes").error().message,
            "the call resolved to bytes, not to JSON");
  EXPECT_EQ(app.backend.invoke_for_bytes("main", local_page, "echo", {{"a", 1}}).error().message,
            R"(the call resolved to JSON, not to bytes: {"a":1})");
  EXPECT_EQ(app.backend.invoke_for_bytes("main", local_page, "missing").error().message,
            "Command missing not found");
}

TEST_F(BridgeTest, RefusesMalformedMessagesWithoutDispatching) {
  auto app = start();
  const std::string key = app.backend.host().invoke_key();
  const weft::detail::PageOrigin origin{"main", "main", std::string(local_page)};
  const std::string echo = Json{{"cmd", "echo"}, {"args", Json::object()}}.dump();
  struct Case {
    std::string key;
    std::string body;
    std::string error;
  };
  // The key must match whole: an empty key, a different 20-character text, the key one character
  // short and the key one character long are all refused.
  const Case cases[] = {
      {key, "not json", "not JSON"},
      {key, "[1, 2]", "not a JSON object"},
      {"", echo, "invoke key"},
      {"wrong-key-of-20-char", echo, "invoke key"},
      {key.substr(0, 19), echo, "invoke key"},
      {key + " ", echo, "invoke key"},
      // The key goes beside the message, never in it: one the page writes there counts for nothing.
      {"", Json{{"key", key}, {"cmd", "echo"}}.dump(), "invoke key"},
      {key, Json{{"cmd", 5}}.dump(), "`cmd`"},
      {key, Json{{"cmd", ""}}.dump(), "`cmd`"},
      {key, Json{{"cmd", "echo"}, {"args", "text"}}.dump(), "`args`"},
      {key, Json{{"cmd", "echo"}, {"args", {{"$weft_bytes", "%%%"}}}}.dump(), "base64"},
      {key, Json{{"cmd", "plugin:app"}}.dump(), "invalid command key"},
  };
  for (const Case& c : cases) {
    // post_message_with_key returns its reply directly, so each case's answer can be read as soon
    // as the call returns.
    const Json reply = Json::parse(reply_text(app.backend.post_message_with_key(origin, c.key, c.body)));
    EXPECT_EQ(reply["ok"], false) << c.body;
    EXPECT_THAT(reply["error"].get<std::string>(), HasSubstr(c.error)) << c.body;
  }
  // Every case was refused before dispatch, so the handler never ran.
  EXPECT_EQ(handler_calls, 0);
}

// A message to "echo" whose arguments nest arrays so deep that the whole message is `depth`
// levels deep: the message object is one level and the arguments' object another.
std::string nested_message(std::size_t depth) {
  // depth must be at least 2, since the subtraction is unsigned; for depth 128 this builds 126
  // nested arrays inside the two objects.
  const std::size_t arrays = depth - 2;
  return R"({"cmd":"echo","args":{"v":)" + std::string(arrays, '[') + std::string(arrays, ']') + "}}";
}

TEST_F(BridgeTest, RefusesMessagesNestedTooDeeply) {
  auto app = start();
  const weft::detail::PageOrigin origin{"main", "main", std::string(local_page)};
  const Json at_limit = Json::parse(reply_text(app.backend.post_message(origin, nested_message(128))));
  EXPECT_EQ(at_limit["ok"], true);
  // 129 is one level past the limit and 100000 is far past it; both get the same refusal.
  for (const std::size_t depth : {129, 100'000}) {
    const Json reply = Json::parse(reply_text(app.backend.post_message(origin, nested_message(depth))));
    EXPECT_EQ(reply, (Json{{"ok", false}, {"error", "invalid IPC message: nested deeper than 128 levels"}})) << depth;
  }
  // Only the message at the limit reached the handler.
  EXPECT_EQ(handler_calls, 1);
  // Brackets inside a text are only characters.
  const std::string brackets(100'000, '[');
  // The text holds 100000 '[' characters, yet the message is only a few levels deep, and the echo
  // returns the text whole.
  EXPECT_EQ(app.call("echo", {{"text", brackets}}).value(), (Json{{"text", brackets}}));
}

TEST(JsonDepthTest, CountsTheBracketsOutsideStrings) {
  struct Case {
    std::string_view text;
    std::size_t limit;
    bool deeper;
  };
  // For [[1], {"a": {}}] the depth reaches 3 at the inner {}, so it is deeper than 2 but not
  // deeper than 3. In "]]][[" the three leading ']' do not cancel the two later '[', which still
  // reach depth 2.
  const Case cases[] = {
      {"", 0, false},
      {"7", 0, false},
      {"[]", 0, true},
      {"[]", 1, false},
      {R"([[1], {"a": {}}])", 3, false},
      {R"([[1], {"a": {}}])", 2, true},
      {R"(["[[[", "{{{"])", 1, false},
      {R"(["\"[[[", {}])", 1, true},  // an escaped quote does not end the text
      {R"(["\\", [[]]])", 2, true},   // an escaped backslash does not escape the quote
      {R"(["\\\"[[", 1])", 1, false},
      {"]]][[", 1, true},       // unmatched closing brackets hide nothing
      {R"(["[[[[)", 1, false},  // a text that never ends
  };
  for (const Case& c : cases) {
    EXPECT_EQ(weft::detail::json_nests_deeper_than(c.text, c.limit), c.deeper) << c.text << " limit " << c.limit;
  }
}

// Address space that is never touched, so it costs no memory: a message larger than any page
// would send.
struct UntouchedPages {
  // The mapped length, kept so that the destructor can unmap exactly what was mapped.
  std::size_t size;
  // The mapping's address, or MAP_FAILED if mmap refused.
  void* start;

  // The mapping is anonymous and read-only, so its bytes read as zeros. MAP_NORESERVE asks that no
  // swap be reserved, and nothing ever writes to it.
  explicit UntouchedPages(std::size_t bytes)
      : size(bytes), start(mmap(nullptr, bytes, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0)) {}
  // Copying is deleted so that only one object ever unmaps the region.
  UntouchedPages(const UntouchedPages&) = delete;
  UntouchedPages& operator=(const UntouchedPages&) = delete;
  ~UntouchedPages() {
    // A failed mapping has nothing to unmap.
    if (start != MAP_FAILED) munmap(start, size);
  }
  std::string_view text() const { return {static_cast<const char*>(start), size}; }
};

TEST_F(BridgeTest, RefusesAMessageOverTheSizeLimit) {
  auto app = start();
  // 512 << 20 is 536870912 bytes, the limit named in the expected error, so one more byte puts the
  // message just over it.
  const UntouchedPages message((std::size_t{512} << 20) + 1);
  // ASSERT ends the test when the mapping failed, so text() is never built over MAP_FAILED.
  ASSERT_NE(message.start, MAP_FAILED);
  const weft::detail::PageOrigin origin{"main", "main", std::string(local_page)};
  EXPECT_EQ(Json::parse(reply_text(app.backend.post_message(origin, message.text()))),
            (Json{{"ok", false}, {"error", "invalid IPC message: larger than 536870912 bytes"}}));
}

TEST_F(BridgeTest, ChecksTheGrantsBeforeAnythingRuns) {
  auto app = start();
  // Neither name is in the granted list, so both are refused.
  EXPECT_EQ(app.call("cmd_secret").error().message, "Command cmd_secret not allowed");
  EXPECT_EQ(app.call("plugin:shell|execute").error().message, "Command plugin:shell|execute not allowed");
  // Granted to "main" only, and to https://app.example only.
  EXPECT_EQ(app.backend.invoke("other", local_page, "echo").error().message, "Command echo not allowed");
  // The origin is compared in full: another host is refused, and so is http in place of https.
  EXPECT_EQ(app.backend.invoke("main", "https://evil.example/app", "echo").error().message,
            "Command echo not allowed");
  EXPECT_EQ(app.backend.invoke("main", "http://app.example/app", "echo").error().message,
            "Command echo not allowed");
  EXPECT_EQ(handler_calls, 0);
}

TEST_F(BridgeTest, UnknownCommandsAreNotFound) {
  auto app = start();
  EXPECT_EQ(app.call("missing").error().message, "Command missing not found");
  // Names are exact: the handler decides, and "Echo" is not "echo".
  EXPECT_EQ(app.call("Echo").error().message, "Command Echo not found");
  // An ungranted name would be refused earlier, but these are granted, so an unknown command of
  // the app facility and a command under an unknown facility name are both reported as not found.
  EXPECT_EQ(app.call("plugin:app|nope").error().message, "Command plugin:app|nope not found");
  EXPECT_EQ(app.call("plugin:nothing|here").error().message, "Command plugin:nothing|here not found");
}

TEST_F(BridgeTest, ArgumentDecodingGivesTheBridgeTexts) {
  auto app = start([](weft::Invocation& call) {
    if (call.command() == "echo") {
      // text_argument fails on a missing key and on any value that is not a string, null included;
      // the handler turns that failure into the call's rejection.
      weft::Result<std::string> path = call.text_argument("path");
      if (!path) {
        call.reject(path.error().message);
        return true;
      }
      // optional_text_argument gives an empty optional for a missing key or for null, and fails on
      // any other value that is not a string.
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
  // An empty string is a valid text, and keys the handler never reads are ignored.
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
  // A bytes body carries no keys, so asking it for path fails with a message of its own.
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
  // "AAEC" is base64 for the bytes 0, 1, 2. The marker object becomes the call's byte payload, and
  // has_bytes_payload reports that.
  EXPECT_EQ(app.call("echo", {{"$weft_bytes", "AAEC"}}).value(), true);
  EXPECT_EQ(received, (std::vector<std::uint8_t>{0, 1, 2}));
}

// Bytes beside the message's text: with no arguments they are the call's body, as the marker's
// bytes are; beside arguments they come with them. The message is checked as any other.
TEST_F(BridgeTest, BytesBesideTheMessageReachTheCommandAsTheyAre) {
  Json seen;
  std::vector<std::uint8_t> received;
  auto app = start([&](weft::Invocation& call) {
    received = call.bytes();
    // The two flags differ: has_bytes is true whenever bytes arrived, while has_bytes_payload is
    // true only when the bytes stand in for the arguments.
    seen = {{"args", call.args()}, {"payload", call.has_bytes_payload()}, {"bytes", call.has_bytes()}};
    call.resolve(nullptr);
    return true;
  });
  const std::string key = app.backend.host().invoke_key();
  const weft::detail::PageOrigin origin{"main", "main", std::string(local_page)};
  const std::vector<std::uint8_t> bytes = {0, '"', 0xff, '}', 10};
  struct Case {
    std::string key;
    Json message;
    Json seen;  // what the command saw; null: refused with `error`
    std::string error;
  };
  // When args is absent or null it becomes an empty object and the bytes become the payload; when
  // real arguments are given, the bytes still arrive but are not the payload.
  const Case cases[] = {
      {key, {{"cmd", "echo"}}, {{"args", Json::object()}, {"payload", true}, {"bytes", true}}, ""},
      {key, {{"cmd", "echo"}, {"args", nullptr}}, {{"args", Json::object()}, {"payload", true}, {"bytes", true}}, ""},
      {key, {{"cmd", "echo"}, {"args", {{"path", "/a"}}}}, {{"args", {{"path", "/a"}}}, {"payload", false}, {"bytes", true}}, ""},
      {key, {{"cmd", "echo"}, {"args", {{"$weft_bytes", "AAEC"}}}}, nullptr, "both inside the text and beside it"},
      {"wrong-key-of-20-char", {{"cmd", "echo"}}, nullptr, "invoke key"},
      {key, {{"cmd", "nope"}, {"args", Json::object()}}, nullptr, "Command nope not allowed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message.dump());
    // Resetting seen before each case lets a refused case prove that the handler never ran,
    // because seen then stays null.
    seen = nullptr;
    received.clear();
    const Json reply = Json::parse(reply_text(app.backend.post_message_with_key(origin, c.key, c.message.dump(), bytes)));
    if (c.seen.is_null()) {
      EXPECT_EQ(reply["ok"], false);
      EXPECT_THAT(reply["error"].get<std::string>(), HasSubstr(c.error));
      EXPECT_TRUE(seen.is_null());
    } else {
      EXPECT_EQ(reply["ok"], true);
      EXPECT_EQ(seen, c.seen);
      EXPECT_EQ(received, bytes);
    }
  }
}

TEST_F(BridgeTest, EveryCallIsAnsweredExactlyOnce) {
  auto app = start([](weft::Invocation& call) {
    if (call.command() == "echo") {
      call.resolve("first");
      call.reject("second");
    }
    return true;  // "Echo" is claimed but never answered
  });
  const weft::detail::PageOrigin origin{"main", "main", std::string(local_page)};
  int replies = 0;
  std::string reply;
  const Json message = {{"cmd", "echo"}};
  // on_page_message hands the reply to a callback instead of returning it, so the test can count
  // how many replies are delivered.
  app.backend.host().on_page_message(origin, app.backend.host().invoke_key(), message.dump(),
                                     [&](weft::detail::PageReply text) {
                                       ++replies;
                                       reply = std::get<std::string>(text);
                                     });
  // Draining the loop delivers what is pending: the resolve counts, and the later reject is
  // dropped.
  app.backend.run_until_idle();
  EXPECT_EQ(replies, 1);
  EXPECT_EQ(Json::parse(reply), (Json{{"ok", true}, {"value", "first"}}));
  // A handler that claims a call without answering it still yields exactly one answer, an error
  // naming the command.
  EXPECT_EQ(app.call("Echo").error().message, "Command Echo gave no answer");
}

TEST_F(BridgeTest, AnAnswerFromAnotherThreadReachesThePageOnTheMainThread) {
  std::thread worker;
  auto app = start([&](weft::Invocation& call) {
    // The Invocation is moved into the worker, which answers after the handler has already
    // returned true.
    worker = std::thread([later = std::move(call)]() mutable { later.resolve("later"); });
    return true;
  });
  const weft::detail::PageOrigin origin{"main", "main", std::string(local_page)};
  std::thread::id replied_on;
  const Json message = {{"cmd", "echo"}};
  app.backend.host().on_page_message(origin, app.backend.host().invoke_key(), message.dump(),
                                     [&](weft::detail::PageReply) { replied_on = std::this_thread::get_id(); });
  worker.join();
  // A default thread id means the callback has not run yet: the worker's resolve only queued the
  // reply.
  EXPECT_EQ(replied_on, std::thread::id());
  app.backend.run_until_idle();
  // Running the loop on the test's thread delivers the reply on that thread.
  EXPECT_EQ(replied_on, std::this_thread::get_id());
}

TEST(CommandKeyTest, SplitsFacilityCommands) {
  // With the prefix, the text between "plugin:" and '|' is the facility and the rest is the
  // command; without the prefix, the whole key is an app command with an empty facility.
  const auto facility = weft::detail::split_command_key("plugin:deep-link|get_current").value();
  EXPECT_EQ(facility.facility, "deep-link");
  EXPECT_EQ(facility.command, "get_current");
  const auto app_command = weft::detail::split_command_key("cmd_target_url").value();
  EXPECT_EQ(app_command.facility, "");
  EXPECT_EQ(app_command.command, "cmd_target_url");
  // Each bad key has the "plugin:" prefix but lacks the facility, the '|' separator or the command
  // after it.
  for (const char* bad : {"plugin:", "plugin:x", "plugin:|cmd", "plugin:x|"}) {
    EXPECT_FALSE(weft::detail::split_command_key(bad).ok()) << bad;
  }
}

}  // namespace
