// The page bridge through a real web view: what reaches the host, how answers get back, and that
// only the top frame has a bridge.
#include <gmock/gmock.h>

#include <thread>

#include "gtk_harness.h"
#include "main_thread_gtk.h"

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
  harness.answer = [&](const gtk_test::PageMessage& message, std::function<void(std::string)>& reply) {
    if (message.said == "later") {
      harness.backend.post_to_main_thread([reply] { reply(R"({"answer":42})"); });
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

TEST(PageBridge, ADroppedAnswerRejectsThePageCall) {
  Harness harness(pages({{"/index.html", R"(<!doctype html><script>
      say("drop me").catch(function (error) {
        say("rejected: " + error.message);
      });
    </script>)"}}));
  ASSERT_TRUE(harness.start());
  harness.answer = [](const gtk_test::PageMessage&, std::function<void(std::string)>& reply) {
    reply = nullptr;  // the host lets go of the call without answering it
  };
  ASSERT_TRUE(harness.open("index.html").ok());
  ASSERT_TRUE(harness.run_until_messages(2));
  EXPECT_EQ(harness.messages[1].said, "rejected: the call was dropped without an answer");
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
  EXPECT_FALSE(harness.open("index.html", {}, "first").ok()) << "labels are unique";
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

TEST(PageBridge, BackendCallsOffTheMainThreadAreRefused) {
  Harness harness(pages({{"/index.html", "<!doctype html>"}}));
  ASSERT_TRUE(harness.start());
  ASSERT_TRUE(harness.open("index.html").ok());
  weft::Status from_worker;
  std::thread([&] { from_worker = harness.backend.eval("main", "1"); }).join();
  EXPECT_FALSE(from_worker.ok());
  EXPECT_TRUE(harness.backend.is_main_thread());
}

}  // namespace
