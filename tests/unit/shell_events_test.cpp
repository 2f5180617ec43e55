// The event bus: the name rule, in-process listeners on the emitting thread, and delivery to the
// listeners pages registered through the event facility.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "support/test_platform.h"
#include "event_bus.h"
#include "event_name_rule.h"
#include "shell_fixture.h"

namespace {

using weft::Json;

// The table pins the name rule: the empty name and letters or digits from any script pass, as do
// the marks ':', '/', '-' and '_' seen in "a_b:c/d-e09", while a space, '.', '*', a tab, the emoji
// and malformed UTF-8 all fail.
TEST(EventNameRuleTest, AcceptsLettersDigitsAndFourMarks) {
  struct Case {
    std::string_view name;
    bool valid;
  };
  const Case cases[] = {
      {"", true},
      {"tessivar://backup/new-file", true},
      {"deep-link://new-url", true},
      {"a_b:c/d-e09", true},
      {"Grüße", true},              // letters beyond ASCII
      {"\xd9\xa3x", true},          // an Arabic-Indic digit
      {"名前", true},
      {"with space", false},
      {"dot.ted", false},
      {"star*", false},
      {"tab\t", false},
      {"emoji\xf0\x9f\x98\x80", false},
      {"\xff", false},              // not UTF-8
      {"\xc0\xaf", false},          // an overlong "/"
  };
  // Streaming c.name into the failure message shows which row broke.
  for (const Case& c : cases) EXPECT_EQ(weft::detail::is_valid_event_name(c.name, test_support::services()), c.valid) << c.name;
}

// Each test gets a freshly running app whose access table grants the four event commands, so page
// calls reach the event facility instead of failing on access.
struct EventsTest : testing::Test {
  // The builder is left unconfigured; shell_test::run builds the app and starts its headless loop,
  // so window "main" and its start page already exist.
  shell_test::Running start() {
    weft::Builder builder;
    return shell_test::run(builder, shell_test::make_context({"plugin:event|listen", "plugin:event|unlisten",
                                                              "plugin:event|emit", "plugin:event|emit_to"}));
  }

  // Registers a listener the way the start page in "main" would, with target kind "Any"; the
  // handler number comes back in PageEvent::handler so tests can tell listeners apart, and the
  // result's value is the listener id.
  static weft::Result<Json> page_listen(shell_test::Running& app, std::string_view event, int handler) {
    return app.call("plugin:event|listen", {{"event", event}, {"target", {{"kind", "Any"}}}, {"handler", handler}});
  }
};

// In-process listeners are called synchronously inside emit_to_all, on whichever thread emits, not
// handed to the main thread.
TEST_F(EventsTest, InProcessListenersRunOnTheEmittingThread) {
  auto app = start();
  std::vector<std::pair<std::thread::id, weft::Event>> seen;
  // The id returned here is stamped into every Event given to this callback, as checked below.
  const weft::ListenerId id = app.handle().listen("tessivar://menu/upload", [&](const weft::Event& event) {
    seen.emplace_back(std::this_thread::get_id(), event);
  });
  (void)app.handle().listen("other", [&](const weft::Event&) { ADD_FAILURE() << "wrong event"; });

  // The worker writes worker_id and the test reads it after join, which orders the two accesses.
  std::thread::id worker_id;
  std::thread worker([&] {
    worker_id = std::this_thread::get_id();
    EXPECT_TRUE(app.handle().emit_to_all("tessivar://menu/upload", nullptr).ok());
  });
  worker.join();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].first, worker_id);
  EXPECT_EQ(seen[0].second.id, id);
  EXPECT_EQ(seen[0].second.name, "tessivar://menu/upload");
  // A nullptr payload reaches in-process listeners as the JSON text "null", since they get the
  // payload as a string rather than a Json.
  EXPECT_EQ(seen[0].second.payload, "null");

  // After unlisten the second emit still succeeds but calls nobody, so seen keeps its single
  // entry.
  app.handle().unlisten(id);
  EXPECT_TRUE(app.handle().emit_to_all("tessivar://menu/upload", nullptr).ok());
  EXPECT_EQ(seen.size(), 1u);
}

// Names are checked on emit and on page listen: the in-process listener under an invalid name
// never runs because the emit itself is refused.
TEST_F(EventsTest, AnInvalidNameIsAnErrorAndReachesNobody) {
  auto app = start();
  // The empty name is valid, so this page listener exists and must also get nothing from the
  // refused emit.
  ASSERT_TRUE(page_listen(app, "", 1).ok());
  bool called = false;
  (void)app.handle().listen("bad name", [&](const weft::Event&) { called = true; });
  EXPECT_FALSE(app.handle().emit_to_all("bad name", nullptr).ok());
  // Draining the main-thread queue makes anything wrongly queued show up in page_events.
  app.backend.run_until_idle();
  EXPECT_FALSE(called);
  EXPECT_TRUE(app.backend.page_events().empty());
  // This call leaves out "target"; the error concerns the event argument, and only the message's
  // start is fixed.
  EXPECT_THAT(app.call("plugin:event|listen", {{"event", "a b"}, {"handler", 1}}).error().message,
              testing::StartsWith("invalid args `event` for command `listen`"));
}

// Page delivery is queued: an emit from a worker leaves a script for the main thread, and only
// running the loop hands it to the backend.
TEST_F(EventsTest, PageListenersReceiveEventsOnTheMainThread) {
  auto app = start();
  const Json id = page_listen(app, "tessivar://deep-link", 41).value();
  ASSERT_TRUE(page_listen(app, "something-else", 42).ok());

  std::thread worker([&] { EXPECT_TRUE(app.handle().emit_to_all("tessivar://deep-link", Json{"a"}).ok()); });
  worker.join();
  // The emit has returned after join, yet no page has received anything.
  EXPECT_TRUE(app.backend.page_events().empty());  // queued for the main thread
  app.backend.run_until_idle();

  ASSERT_EQ(app.backend.page_events().size(), 1u);
  const weft::testing::PageEvent& delivered = app.backend.page_events()[0];
  EXPECT_EQ(delivered.webview_label, "main");
  EXPECT_EQ(delivered.event, "tessivar://deep-link");
  EXPECT_EQ(delivered.listener_id, id.get<weft::ListenerId>());
  // 41 is the number the page gave when listening; the listener with handler 42 is on another name
  // and is not reached.
  EXPECT_EQ(delivered.handler, 41u);
  EXPECT_EQ(delivered.payload, Json{"a"});
}

// 200 emits from one worker cost a single wake of the main thread and reach the page as one script
// holding every event in emit order.
TEST_F(EventsTest, ABurstFromAnotherThreadReachesEachPageInOneScriptInOrder) {
  auto app = start();
  ASSERT_TRUE(page_listen(app, "burst", 1).ok());
  ASSERT_TRUE(page_listen(app, "burst", 2).ok());
  ASSERT_TRUE(page_listen(app, "other", 3).ok());
  // Drains what the listen calls queued so the wake count below starts from a settled loop.
  app.backend.run_until_idle();
  const std::size_t wakes_before = app.backend.wake_requests();

  constexpr int events = 200;
  std::thread worker([&] {
    for (int i = 0; i < events; ++i) {
      // The text holds quotes and a non-ASCII letter so escaping inside the combined script is
      // exercised.
      EXPECT_TRUE(app.handle().emit_to_all("burst", Json{{"n", i}, {"text", "a \"quoted\" \u00e9"}}).ok());
    }
  });
  worker.join();
  // Only the first emit asks for a wake; the rest join the pending batch, so the count rises by
  // exactly one.
  EXPECT_EQ(app.backend.wake_requests(), wakes_before + 1);
  app.backend.run_until_idle();

  const std::vector<weft::testing::PageEvent>& delivered = app.backend.page_events();
  // Both "burst" listeners get every event, 2 × 200 = 400 deliveries; the "other" listener gets
  // none.
  ASSERT_EQ(delivered.size(), 2u * events);
  for (std::size_t i = 0; i < delivered.size(); ++i) {
    // Every delivery shares the first one's script, so one script carried the whole burst.
    EXPECT_EQ(delivered[i].script, delivered[0].script);
    EXPECT_EQ(delivered[i].event, "burst");
    // Deliveries interleave per event: i = 0 gives handler 1 and n 0, i = 1 handler 2 and n 0, i =
    // 2 handler 1 and n 1, hence i % 2 + 1 and i / 2.
    EXPECT_EQ(delivered[i].handler, i % 2 + 1);
    EXPECT_EQ(delivered[i].payload, (Json{{"n", i / 2}, {"text", "a \"quoted\" \u00e9"}}));
  }
}

// A task posted to the main thread between emits keeps its place: events before it are delivered
// before it runs, and the later event goes in a new script.
TEST_F(EventsTest, WorkPostedBetweenEventsKeepsItsPlace) {
  auto app = start();
  ASSERT_TRUE(page_listen(app, "e", 1).ok());
  std::vector<std::size_t> seen_by_task;
  std::thread worker([&] {
    EXPECT_TRUE(app.handle().emit_to_all("e", 1).ok());
    EXPECT_TRUE(app.handle().emit_to_all("e", 2).ok());
    // By the time this task runs, events 1 and 2 must already be delivered, so it records 2.
    EXPECT_TRUE(app.handle().run_on_main_thread([&] { seen_by_task.push_back(app.backend.page_events().size()); }));
    EXPECT_TRUE(app.handle().emit_to_all("e", 3).ok());
  });
  worker.join();
  app.backend.run_until_idle();
  EXPECT_EQ(seen_by_task, std::vector<std::size_t>{2});
  ASSERT_EQ(app.backend.page_events().size(), 3u);
  // Events 1 and 2 share one script; event 3, emitted after the task, needs its own.
  EXPECT_EQ(app.backend.page_events()[1].script, app.backend.page_events()[0].script);
  EXPECT_NE(app.backend.page_events()[2].script, app.backend.page_events()[0].script);
}

// "unheard" has no listener at all and "heard-in-process" only an in-process one, so neither gives
// the main thread any page work.
TEST_F(EventsTest, AnEventNobodyHearsIsNeitherQueuedNorDelivered) {
  auto app = start();
  ASSERT_TRUE(page_listen(app, "heard", 1).ok());
  (void)app.handle().listen("heard-in-process", [](const weft::Event&) {});
  app.backend.run_until_idle();
  const std::size_t wakes_before = app.backend.wake_requests();
  std::thread worker([&] {
    for (int i = 0; i < 100; ++i) {
      EXPECT_TRUE(app.handle().emit_to_all("unheard", Json::array({"/photos/a.jpg"})).ok());
      EXPECT_TRUE(app.handle().emit_to_all("heard-in-process", Json::array({"/photos/a.jpg"})).ok());
    }
  });
  worker.join();
  // 200 emits and not one wake: nothing was queued for pages.
  EXPECT_EQ(app.backend.wake_requests(), wakes_before);
  app.backend.run_until_idle();
  EXPECT_TRUE(app.backend.page_events().empty());
}

// audience() answers, for an event name and target, whether in-process listeners and whether page
// listeners would be reached.
TEST(EventAudience, CountsOnlyTheListenersAnEventWouldReach) {
  // A bare bus without an app, holding one in-process listener and one page listener registered
  // with the labels "window" and "view" and handler 1.
  weft::detail::EventBus bus;
  (void)bus.listen("in-process", [](const weft::Event&) {});
  (void)bus.listen_page("page", "window", "view", 1);
  // A default target means all; {false, label} names one label, which never reaches in-process
  // listeners and reaches the page listener through either of its two labels.
  const struct {
    std::string_view event;
    weft::detail::EventTarget target;
    bool in_process;
    bool pages;
  } cases[] = {
      {"none", {}, false, false},
      {"in-process", {}, true, false},
      {"in-process", {false, "window"}, false, false},  // an event for pages is not the app's
      {"page", {}, false, true},
      {"page", {false, "window"}, false, true},
      {"page", {false, "view"}, false, true},
      {"page", {false, "elsewhere"}, false, false},
  };
  for (const auto& c : cases) {
    // The rows have no names, so the trace prints the event and "all" or the target label.
    SCOPED_TRACE(std::string(c.event) + " to " + (c.target.any ? "all" : c.target.label));
    const weft::detail::Audience audience = bus.audience(c.event, c.target);
    EXPECT_EQ(audience.in_process, c.in_process);
    EXPECT_EQ(audience.pages, c.pages);
  }
}

// A page stops receiving once it unlistens by id or once its page unloads.
TEST_F(EventsTest, UnlistenedAndUnloadedPagesGetNothing) {
  auto app = start();
  const Json first = page_listen(app, "e", 1).value();
  ASSERT_TRUE(page_listen(app, "e", 2).ok());
  ASSERT_TRUE(app.call("plugin:event|unlisten", {{"event", "e"}, {"eventId", first}}).ok());
  // Emitted on the test's own thread, this delivery shows in page_events without running the loop.
  ASSERT_TRUE(app.handle().emit_to_all("e", 1).ok());
  ASSERT_EQ(app.backend.page_events().size(), 1u);
  EXPECT_EQ(app.backend.page_events()[0].handler, 2u);

  // After the unload the remaining listener in "main" no longer gets events, so the count stays at
  // one.
  app.backend.unload_page("main");
  ASSERT_TRUE(app.handle().emit_to_all("e", 2).ok());
  EXPECT_EQ(app.backend.page_events().size(), 1u);
}

// A page's emit command fans out to both kinds of listener.
TEST_F(EventsTest, APageEmitReachesInProcessListenersAndPages) {
  auto app = start();
  std::string payload;
  (void)app.handle().listen("deep-link://new-url", [&](const weft::Event& event) { payload = event.payload; });
  ASSERT_TRUE(page_listen(app, "deep-link://new-url", 5).ok());
  // The emit command answers null; in-process listeners get the payload as JSON text, pages as
  // Json.
  EXPECT_EQ(app.call("plugin:event|emit", {{"event", "deep-link://new-url"}, {"payload", {"tessivar://x"}}}).value(),
            nullptr);
  // The in-process listener had already run when the call returned.
  EXPECT_EQ(payload, "[\"tessivar://x\"]");
  ASSERT_EQ(app.backend.page_events().size(), 1u);
  EXPECT_EQ(app.backend.page_events()[0].payload, Json{"tessivar://x"});
}

// emit_to addresses pages only: in-process listeners are never called, even when a page is
// reached.
TEST_F(EventsTest, EmitToReachesOnlyTheNamedPages) {
  auto app = start();
  bool in_process = false;
  (void)app.handle().listen("e", [&](const weft::Event&) { in_process = true; });
  ASSERT_TRUE(page_listen(app, "e", 5).ok());
  // A bare string target is accepted, but no page carries the label "elsewhere", so the call
  // succeeds and delivers nothing.
  ASSERT_TRUE(app.call("plugin:event|emit_to", {{"target", "elsewhere"}, {"event", "e"}}).ok());
  EXPECT_TRUE(app.backend.page_events().empty());
  // The object form with kind "Window" and label "main" matches the listening page's window.
  ASSERT_TRUE(app.call("plugin:event|emit_to", {{"target", {{"kind", "Window"}, {"label", "main"}}}, {"event", "e"}}).ok());
  EXPECT_EQ(app.backend.page_events().size(), 1u);
  EXPECT_FALSE(in_process);
}

}  // namespace
