// What the core decides and how it meets its backend: the main-thread queue at the loop's end,
// the start address, the window registry, modeless dialogs and the orderly stop. Waits have a
// bound, so a hang fails the test instead of holding the run.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "app_core.h"
#include "facility_fixture.h"
#include "weft/dialog.h"
#include "weft/facilities.h"

namespace {

using namespace std::chrono_literals;
using weft::testing::DialogAnswer;

// Upper bound for every wait on a future, so a hang fails an ASSERT instead of stalling the run.
constexpr auto bound = 10s;

// Only the text is set; every other dialog field keeps its default.
weft::MessageDialog question(std::string text) {
  weft::MessageDialog dialog;
  dialog.message = std::move(text);
  return dialog;
}

// Dropping the app while two spawned tasks wait on the main thread must wake both with an error,
// and the drop itself must return.
TEST(SeamTest, AWaiterOnTheMainThreadGetsAnErrorWhenTheAppIsDroppedAndTheDropReturns) {
  auto app = std::make_unique<shell_test::Running>(facility_test::run_with({}));
  // Held dialogs stay open until answer_dialog, so the first task blocks inside ask.
  app->backend.hold_dialogs();
  const weft::AppHandle handle = app->handle();
  std::promise<weft::Result<bool>> dialog_answer;
  std::promise<weft::Result<std::string>> url_answer;
  std::promise<void> asked;
  // One waits for an unanswered dialog, the other for the main thread, which never runs again.
  handle.spawn([&] {
    dialog_answer.set_value(handle.ask(question("Still there?")));
  });
  // The second task is spawned only once the dialog is really open, so the first is known to be
  // waiting on it.
  ASSERT_TRUE(app->backend.run_until([&] { return app->backend.open_dialog_count() == 1; }));
  handle.spawn([&] {
    // asked is set before the blocking url() call, so the test knows the task has started.
    asked.set_value();
    url_answer.set_value(handle.get_webview("main")->url());
  });
  asked.get_future().wait();

  // The reset runs on another thread so a hanging drop is caught by the bound.
  auto dropped = std::async(std::launch::async, [&] { app.reset(); });
  ASSERT_EQ(dropped.wait_for(bound), std::future_status::ready);
  auto dialog_result = dialog_answer.get_future();
  ASSERT_EQ(dialog_result.wait_for(bound), std::future_status::ready);
  // The unanswered dialog resolves with the loop-ended error instead of a button.
  EXPECT_EQ(dialog_result.get().error().message, "the event loop has ended");
  auto url_result = url_answer.get_future();
  ASSERT_EQ(url_result.wait_for(bound), std::future_status::ready);
  const weft::Result<std::string> url = url_result.get();
  // The task ran before the drop or was dropped with the queue; either way it answered.
  if (!url) {
    EXPECT_EQ(url.error().message, "the event loop has ended");
  }
}

// Once the loop has ended, calls that need the main thread answer an error at once instead of
// waiting.
TEST(SeamTest, MainThreadCallsAfterTheLoopEndedAnswerAnErrorAtOnce) {
  auto app = facility_test::run_with({});
  const weft::AppHandle handle = app.handle();
  // exit only requests the end; run_until_idle lets the loop serve it.
  handle.exit(0);
  app.backend.run_until_idle();
  // show() runs on another thread under the bound, since hanging here is the failure under test.
  std::future<weft::Status> shown = std::async(std::launch::async, [&] { return handle.get_window("main")->show(); });
  ASSERT_EQ(shown.wait_for(bound), std::future_status::ready);
  EXPECT_EQ(shown.get().error().message, "the event loop has ended");
  EXPECT_EQ(handle.run_on_main_thread([] {}).error().message, "the event loop has ended");
}

TEST(SeamTest, TheStartAddressIsMadeOnceAndLoadedAsGiven) {
  struct Case {
    std::string configured;
    std::string loaded;
  };
  const Case cases[] = {
      {"index.html", "weft://localhost/index.html"},
      {"/settings/index.html", "weft://localhost/settings/index.html"},
      {"https://app.example/app?x=1", "https://app.example/app?x=1"},
  };
  for (const Case& c : cases) {
    weft::Builder builder;
    weft::GeneratedContext context = shell_test::make_context({});
    context.config.windows.front().url = c.configured;
    auto app = shell_test::run(builder, std::move(context));
    ASSERT_EQ(app.backend.windows().size(), 1u);
    EXPECT_EQ(app.backend.windows()[0].content.url, c.loaded) << c.configured;
    EXPECT_EQ(app.handle().get_webview("main")->url().value(), c.loaded);
  }
}

TEST(SeamTest, AClosedWindowIsForgottenItsLabelReusedAndTheLastOneEndsTheLoop) {
  auto app = facility_test::run_with({});
  weft::WindowSettings second;
  second.label = "second";
  // core_of reaches the app's core, which creates windows straight from settings.
  auto& core = weft::detail::core_of(app.handle());
  ASSERT_TRUE(core.create_window(second).ok());

  app.backend.close_window("second");
  EXPECT_FALSE(app.handle().get_window("second").has_value());
  // A successful run_on_main_thread shows the loop still takes work while "main" remains.
  EXPECT_TRUE(app.handle().run_on_main_thread([] {}).ok()) << "a window is left, the loop goes on";
  EXPECT_TRUE(core.create_window(second).ok()) << "the label is free again";

  app.backend.close_window("second");
  app.backend.close_window("main");
  // Draining lets the loop act on the last close before the checks.
  app.backend.run_until_idle();
  EXPECT_FALSE(app.handle().run_on_main_thread([] {}).ok()) << "the loop has been asked to end";
  EXPECT_FALSE(app.handle().get_webview("main").has_value());
}

// An app menu goes only to windows without their own menu; the backend records each window's menu
// in the order set, so "own" keeps "Own" and "main" gets "App".
TEST(SeamTest, TheAppMenuLeavesWindowsWithAMenuOfTheirOwn) {
  auto app = facility_test::run_with({});
  weft::WindowSettings own;
  own.label = "own";
  auto& core = weft::detail::core_of(app.handle());
  ASSERT_TRUE(core.create_window(own).ok());
  weft::Menu own_menu;
  // Only the submenu's text is read below.
  own_menu.submenus.push_back(weft::Submenu{"", "Own", true, {}});
  ASSERT_TRUE(app.handle().get_window("own")->set_menu(own_menu).ok());
  weft::Menu app_menu;
  app_menu.submenus.push_back(weft::Submenu{"", "App", true, {}});
  ASSERT_TRUE(app.handle().set_app_menu(app_menu).ok());

  std::vector<std::string> got;
  for (const auto& set : app.backend.menus()) got.push_back(set.window_label + ":" + set.menu.submenus.at(0).text);
  EXPECT_THAT(got, testing::ElementsAre("own:Own", "main:App"));
}

// Dialogs from pages block no thread: three open together, and each reply goes out when its own
// dialog is answered.
TEST(SeamTest, DialogsHoldNoThreadAndAnswerInTheOrderTheUserAnswers) {
  auto app = facility_test::run_with({weft::facilities::dialog()});
  app.backend.hold_dialogs();
  std::vector<std::string> replies(3);
  // The origin names "main" twice and the local start page, which the access table grants.
  const weft::detail::PageOrigin origin{"main", "main", std::string(shell_test::local_page)};
  for (int i = 0; i < 3; ++i) {
    const weft::Json message = {{"cmd", "plugin:dialog|message"},
                                {"args", {{"message", "number " + std::to_string(i)}}}};
    // Each message enters through the host with its invoke key, as a page's script would send it;
    // the callback stores the raw reply text at the message's index.
    app.backend.host().on_page_message(origin, app.backend.host().invoke_key(), message.dump(), [&replies, i](weft::detail::PageReply reply) { replies[i] = std::get<std::string>(reply); });
  }
  app.backend.run_until_idle();
  ASSERT_EQ(app.backend.open_dialog_count(), 3u);
  // No dialog is answered yet, so every reply is still empty.
  EXPECT_THAT(replies, testing::Each(""));

  ASSERT_TRUE(app.backend.answer_dialog(2, DialogAnswer::first_button));
  app.backend.run_until_idle();
  EXPECT_EQ(replies[2], R"({"ok":true,"value":true})");
  EXPECT_EQ(replies[0], "");
  ASSERT_TRUE(app.backend.answer_dialog(0, DialogAnswer::second_button));
  // The second button and closing the dialog both reply false.
  ASSERT_TRUE(app.backend.answer_dialog(1, DialogAnswer::closed));
  app.backend.run_until_idle();
  EXPECT_EQ(replies[0], R"({"ok":true,"value":false})");
  EXPECT_EQ(replies[1], R"({"ok":true,"value":false})");
}

// Each waiting worker gets the answer to its own dialog even when answered out of order, while ask
// on the main thread fails at once.
TEST(SeamTest, WorkerThreadsWaitForTheirOwnAnswersAndTheMainThreadMayNotWait) {
  auto app = facility_test::run_with({});
  app.backend.hold_dialogs();
  const weft::AppHandle handle = app.handle();
  std::vector<std::future<weft::Result<bool>>> answers;
  for (int i = 0; i < 2; ++i) {
    answers.push_back(std::async(std::launch::async, [&handle, i] { return handle.ask(question(std::to_string(i))); }));
    // Waiting for the i-th dialog to open before the next ask ties dialog index i to worker i.
    ASSERT_TRUE(app.backend.run_until([&] { return app.backend.open_dialog_count() == static_cast<std::size_t>(i + 1); }));
  }
  // Dialog 1 gets the first button, so worker 1 sees true; dialog 0 gets the second, so worker 0
  // sees false.
  ASSERT_TRUE(app.backend.answer_dialog(1, DialogAnswer::first_button));
  ASSERT_TRUE(app.backend.answer_dialog(0, DialogAnswer::second_button));
  for (auto& answer : answers) ASSERT_EQ(answer.wait_for(bound), std::future_status::ready);
  EXPECT_FALSE(answers[0].get().value());
  EXPECT_TRUE(answers[1].get().value());
  EXPECT_EQ(handle.ask(question("main")).error().message, "a dialog cannot be awaited on the main thread");
}

// Each way of ending makes run() return with a recorded StopRequest, and when two requests come
// the first one decides.
TEST(SeamTest, ExitRestartAndQuitEndTheRunningLoopAndTheFirstRequestDecides) {
  struct Case {
    std::string name;
    // act runs inside setup, with the backend of the app being set up.
    std::function<void(const weft::AppHandle&, weft::testing::HeadlessBackend&)> act;
    weft::detail::StopRequest expected;
  };
  const Case cases[] = {
      {"exit from a worker", [](const weft::AppHandle& app, auto&) { app.spawn([app] { app.exit(3); }); }, {3, false}},
      {"restart", [](const weft::AppHandle& app, auto&) { app.restart(); }, {0, true}},
      {"Quit", [](const weft::AppHandle&, auto& backend) { backend.click_quit(); }, {0, false}},
      {"exit, then Quit",
       [](const weft::AppHandle& app, auto& backend) {
         // exit(7) comes before the Quit click, so the stop keeps code 7 and no restart.
         app.exit(7);
         backend.click_quit();
       },
       {7, false}},
  };
  for (const Case& c : cases) {
    weft::Builder builder;
    builder.setup([&c](const weft::AppHandle& app) {
      c.act(app, weft::testing::headless_of(app));
      // An ok Status lets start-up go on into the loop that serves the request.
      return weft::Status();
    });
    weft::App app = builder.build(shell_test::make_context({}), test_support::test_platform()).unwrap();
    auto& core = weft::detail::core_of(app.handle());
    // The loop runs the setup step, which asks for the end; run returns once the request is served.
    core.run();
    const weft::detail::StopRequest stop = core.stop_request();
    EXPECT_EQ(stop.exit_code, c.expected.exit_code) << c.name;
    EXPECT_EQ(stop.restart, c.expected.restart) << c.name;
  }
}

}  // namespace
