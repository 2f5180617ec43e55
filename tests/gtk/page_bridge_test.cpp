// The GTK backend with a real web view: what the page bridge hands the host, how answers get
// back, that only the top frame has a bridge, and how the loop, its wake-ups and closed windows
// reach the host.
#include <gmock/gmock.h>

#include <thread>

#include "gtk_harness.h"

namespace {

using gtk_test::Harness;
using test_support::PageAssets;

std::unique_ptr<PageAssets> pages(std::map<std::string, std::string, std::less<>> table) {
  auto assets = std::make_unique<PageAssets>();
  assets->pages = std::move(table);
  return assets;
}

TEST(PageBridge, AnswersReachThePageWhenGivenLaterOrFromAnotherThread) {
  Harness harness(pages({{"/index.html", R"(<!doctype html><script>
      say("later").then(function (reply) {
        return say("thread").then(function (other) { return say("got " + reply + " " + other); });
      });
    </script>)"}}));
  ASSERT_TRUE(harness.start());
  std::thread worker;
  harness.answer = [&](const gtk_test::PageMessage& message, gtk_test::Reply& reply) {
    if (message.said == "later") {
      harness.post([reply] { reply(R"({"answer":42})"); });
    } else if (message.said == "thread") {
      worker = std::thread([reply] { reply("\"from a worker\""); });
    } else {
      reply("null");
    }
  };
  ASSERT_TRUE(harness.open("index.html").ok());
  ASSERT_TRUE(harness.run_until_messages(3));
  EXPECT_EQ(harness.messages[2].said, R"(got {"answer":42} "from a worker")");
  worker.join();
}

// Bytes reach the page as a Uint8Array, not as text; a message that is no JSON object is refused
// in the bridge's own world.
TEST(PageBridge, BytesAnswersReachThePageAsAUint8Array) {
  Harness harness(pages({{"/index.html", R"(<!doctype html><script>
      say("bytes").then(function (bytes) {
        return window.__WEFT_IPC__.post("[1]").catch(function (error) {
          say((bytes instanceof Uint8Array) + " " + Array.from(bytes).join(",") + "; " + error.message);
        });
      });
    </script>)"}}));
  ASSERT_TRUE(harness.start());
  harness.answer = [](const gtk_test::PageMessage& message, gtk_test::Reply& reply) {
    if (message.said == "bytes") reply(std::vector<std::uint8_t>{0, 1, 34, 255});
    else reply("null");
  };
  ASSERT_TRUE(harness.open("index.html").ok());
  ASSERT_TRUE(harness.run_until_messages(2));
  EXPECT_EQ(harness.messages[1].said, "true 0,1,34,255; invalid IPC message: not a JSON object");
}

// Large enough to be fetched by the bridge's world rather than carried in the reply.
std::vector<std::uint8_t> big_answer() {
  std::vector<std::uint8_t> bytes(200000);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 13 + 1);
  return bytes;
}

// Bytes given beside a message reach the host as they are, a view of part of a buffer as just
// that part, with the message keyed like any other; the answers come back as text or as bytes,
// small ones in the reply and large ones by a one-time address.
TEST(PageBridge, BytesBesideAMessageReachTheHostAndAnswersComeBack) {
  Harness harness(pages({{"/index.html", R"(<!doctype html><script>
      var ipc = window.__WEFT_IPC__;
      var large = new Uint8Array(300000);
      for (var i = 0; i < large.length; i++) large[i] = (i * 7) & 255;
      var part = new Uint8Array([9, 8, 7, 6, 5]).subarray(1, 4);
      ipc.post(JSON.stringify({ say: "large" }), large).then(function (text) {
        return ipc.post(JSON.stringify({ say: "part" }), part).then(function (bytes) {
          return say("big").then(function (big) {
            var sum = 0;
            for (var i = 0; i < big.length; i++) sum = (sum + big[i]) % 65536;
            say(text + "; " + (bytes instanceof Uint8Array) + " " + Array.from(bytes).join(",") + "; " +
                (big instanceof Uint8Array) + " " + big.length + " " + sum);
          });
        });
      }).catch(function (error) { say("failed: " + error.message); });
    </script>)"}}));
  ASSERT_TRUE(harness.start());
  harness.answer = [](const gtk_test::PageMessage& message, gtk_test::Reply& reply) {
    if (message.said == "large") reply(R"({"ok":true,"value":"written"})");
    else if (message.said == "part") reply(std::vector<std::uint8_t>{0, 255, 34});
    else if (message.said == "big") reply(big_answer());
    else reply("null");
  };
  ASSERT_TRUE(harness.open("index.html").ok());
  ASSERT_TRUE(harness.run_until_messages(4));
  std::vector<std::uint8_t> large(300000);
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<std::uint8_t>(i * 7);
  ASSERT_TRUE(harness.messages[0].bytes.has_value());
  EXPECT_EQ(*harness.messages[0].bytes, large);
  EXPECT_EQ(harness.messages[0].origin.url, harness.messages[2].origin.url);
  EXPECT_EQ(harness.messages[1].bytes, (std::vector<std::uint8_t>{8, 7, 6}));
  EXPECT_FALSE(harness.messages[2].bytes.has_value());
  std::size_t sum = 0;
  for (std::uint8_t byte : big_answer()) sum = (sum + byte) % 65536;
  EXPECT_EQ(harness.messages[3].said,
            R"({"ok":true,"value":"written"}; true 0,255,34; true 200000 )" + std::to_string(sum));
}

// Large enough to go in three pieces, the last a short one.
std::string long_reply() {
  std::string text(8 * 1024 * 1024 + 12345, '\0');
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>(' ' + (i * 7) % 95);
  return text;
}

// A reply text too large for one script reply arrives whole, and its pieces once: the call after
// it is answered as usual.
TEST(PageBridge, ALargeReplyTextArrivesWhole) {
  Harness harness(pages({{"/index.html", R"(<!doctype html><script>
      say("long").then(function (text) {
        var sum = 0;
        for (var i = 0; i < text.length; i++) sum = (sum * 31 + text.charCodeAt(i)) % 1000003;
        return say("next").then(function (next) { say(text.length + " " + sum + " " + next); });
      }).catch(function (error) { say("failed: " + error.message); });
    </script>)"}}));
  ASSERT_TRUE(harness.start());
  harness.answer = [](const gtk_test::PageMessage& message, gtk_test::Reply& reply) {
    reply(message.said == "long" ? long_reply() : std::string("short"));
  };
  ASSERT_TRUE(harness.open("index.html").ok());
  ASSERT_TRUE(harness.run_until_messages(3));
  std::size_t sum = 0;
  for (const char c : long_reply()) sum = (sum * 31 + static_cast<unsigned char>(c)) % 1000003;
  EXPECT_EQ(harness.messages[2].said, std::to_string(long_reply().size()) + " " + std::to_string(sum) + " short");
}

TEST(PageBridge, ADroppedAnswerRejectsThePageCall) {
  Harness harness(pages({{"/index.html", R"(<!doctype html><script>
      say("drop me").catch(function (error) {
        say("rejected: " + error.message);
      });
    </script>)"}}));
  ASSERT_TRUE(harness.start());
  harness.answer = [](const gtk_test::PageMessage&, gtk_test::Reply& reply) {
    reply = nullptr;  // the host lets go of the call without answering it
  };
  ASSERT_TRUE(harness.open("index.html").ok());
  ASSERT_TRUE(harness.run_until_messages(2));
  EXPECT_EQ(harness.messages[1].said, "rejected: the call was dropped without an answer");
}

// The host decides each message against the address the view last reported, so the view reports
// every address it comes to show before a message of that document can arrive: on a load, and
// on a move within the document; and each message names its own document's address.
TEST(PageBridge, TheViewReportsEachAddressBeforeMessagesOfThatDocumentArrive) {
  Harness harness(pages({
      {"/index.html", R"(<!doctype html><script>
        say("first").then(function () {
          history.pushState(null, "", "moved?x=1");
          return say("moved");
        }).then(function () { location.href = "next.html#part"; });
      </script>)"},
      {"/next.html", R"(<!doctype html><script>say("next");</script>)"},
  }));
  ASSERT_TRUE(harness.start());
  std::vector<std::string> last_reported;
  harness.answer = [&](const gtk_test::PageMessage&, gtk_test::Reply& reply) {
    last_reported.push_back(harness.addresses.empty() ? "none" : harness.addresses.back());
    reply("null");
  };
  ASSERT_TRUE(harness.open("index.html").ok());
  ASSERT_TRUE(harness.run_until_messages(3));
  std::vector<std::string> sent_from;
  for (const gtk_test::PageMessage& message : harness.messages) sent_from.push_back("main " + message.origin.url);
  EXPECT_EQ(sent_from, (std::vector<std::string>{"main weft://localhost/index.html", "main weft://localhost/moved?x=1",
                                                 "main weft://localhost/next.html#part"}));
  EXPECT_EQ(last_reported, sent_from);
}

TEST(PageBridge, OnlyTheTopFrameHasTheBridgeAndThePageApi) {
  Harness harness(pages({
      {"/index.html", R"(<!doctype html><iframe src="frame.html"></iframe><script>
        window.addEventListener("message", function (event) {
          say("frame: " + event.data + "; top: " + typeof window.__PAGE_API__);
        });
      </script>)"},
      {"/frame.html", R"(<!doctype html><script>
        parent.postMessage([typeof window.__WEFT_IPC__, typeof window.webkit, typeof window.__PAGE_API__].join(" "), "*");
      </script>)"},
  }));
  ASSERT_TRUE(harness.start());
  ASSERT_TRUE(harness.open("index.html", {"window.__PAGE_API__ = {};"}).ok());
  ASSERT_TRUE(harness.run_until_messages(1));
  EXPECT_EQ(harness.messages[0].said, "frame: undefined undefined undefined; top: object");
}

TEST(PageBridge, EvaluatedScriptsRunInThePageAndWindowsAreFoundByLabel) {
  Harness harness(pages({{"/index.html", "<!doctype html><title>t</title>"}}));
  ASSERT_TRUE(harness.start());
  ASSERT_TRUE(harness.open("/index.html", {}, "first").ok());
  ASSERT_TRUE(harness.run_until([&] { return harness.backend.webview_url("first").has_value(); }));
  // The page may not have loaded yet: the script is evaluated once it has.
  ASSERT_TRUE(harness.run_until([&] {
    return harness.backend.eval("first", "say('evaluated in ' + document.title)").ok() &&
           harness.run_until([&] { return !harness.messages.empty(); }, std::chrono::milliseconds(300));
  }));
  EXPECT_EQ(harness.messages[0].said, "evaluated in t");
  EXPECT_FALSE(harness.backend.eval("nobody", "1").ok());
  EXPECT_FALSE(harness.backend.webview_url("nobody"));
  EXPECT_TRUE(harness.backend.focus_window("first").ok());
  EXPECT_TRUE(harness.backend.unminimize_window("first").ok());
  EXPECT_FALSE(harness.backend.show_window("nobody").ok());
}

TEST(GtkLoop, RunCallsTheHostOnceReadyAndWakeUpsFromAnyThreadRunItsTasksOnTheMainThread) {
  Harness harness(pages({}));
  ASSERT_TRUE(harness.start());
  const std::thread::id main_thread = std::this_thread::get_id();
  std::vector<std::thread::id> ran_on;
  std::thread worker;
  harness.when_ready = [&] {
    worker = std::thread([&] {
      for (int i = 0; i < 3; ++i) harness.post([&] { ran_on.push_back(std::this_thread::get_id()); });
      harness.post([&] { harness.backend.quit(); });
    });
  };
  // Should the loop not end by itself, the test fails rather than hangs.
  struct Stopper {
    weft::linux_gtk::GtkBackend& backend;
    bool fired = false;
  } stopper{harness.backend};
  const guint guard = g_timeout_add_seconds(
      15,
      +[](gpointer data) -> gboolean {
        auto* self = static_cast<Stopper*>(data);
        self->fired = true;
        self->backend.quit();
        return G_SOURCE_REMOVE;
      },
      &stopper);
  harness.backend.run();  // returns once the last task has quit the loop
  if (!stopper.fired) g_source_remove(guard);
  if (worker.joinable()) worker.join();
  ASSERT_FALSE(stopper.fired) << "the loop did not end";
  EXPECT_EQ(harness.loop_ready_calls, 1);
  EXPECT_EQ(ran_on, std::vector<std::thread::id>(3, main_thread));
}

// A wake-up the loop has not served yet when the backend goes must not reach the host later.
TEST(GtkLoop, AWakeUpLeftWhenTheBackendGoesIsDropped) {
  Harness harness(pages({}));
  ASSERT_TRUE(harness.start());
  auto backend = std::make_unique<weft::linux_gtk::GtkBackend>();
  ASSERT_TRUE(backend->create_event_loop(harness).ok());
  backend->wake_main_loop();
  backend.reset();
  harness.run_for(std::chrono::milliseconds(200));
  EXPECT_EQ(harness.task_runs, 0);
}

// Which window was the last is the core's to judge: the backend reports each closed window and
// nothing more.
TEST(GtkLoop, AClosedWindowIsReportedAndForgotten) {
  Harness harness(pages({{"/index.html", "<!doctype html>"}}));
  ASSERT_TRUE(harness.start());
  ASSERT_TRUE(harness.open("index.html", {}, "first").ok());
  ASSERT_TRUE(harness.open("index.html", {}, "second").ok());
  GtkWindow* first = gtk_test::toplevel_titled("first");
  ASSERT_NE(first, nullptr);
  gtk_window_close(first);
  ASSERT_TRUE(harness.run_until([&] { return !harness.closed.empty(); }));
  harness.run_for(std::chrono::milliseconds(100));
  EXPECT_EQ(harness.closed, std::vector<std::string>{"first"});
  EXPECT_THAT(harness.unloaded, ::testing::Contains("first"));
  EXPECT_FALSE(harness.backend.webview_url("first"));
  EXPECT_FALSE(harness.backend.eval("first", "1").ok());
  EXPECT_TRUE(harness.backend.show_window("second").ok());
  EXPECT_EQ(harness.quit_requests, 0);
}

}  // namespace
