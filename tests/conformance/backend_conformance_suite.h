// The backend conformance suite: the same test bodies, driven through the application, on every
// backend. Included once by each test binary's driver file, after make_backend_driver is defined.
// When the core and a backend disagree about windows, addresses, waiting, dialogs, pages or
// menus, one of these fails on that backend.
#pragma once

#include <gtest/gtest.h>

#include <future>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app_core.h"
#include "backend_driver.h"
#include "unit/support/page_assets.h"
#include "weft/app.h"
#include "weft/dialog.h"
#include "weft/menu.h"

namespace conformance {

using namespace std::chrono_literals;

struct DeclaredWindow {
  std::string label;
  std::string url;
};

inline weft::WindowSettings window_settings(const DeclaredWindow& declared) {
  weft::WindowSettings settings;
  settings.label = declared.label;
  settings.title = declared.label;  // how a driver finds the window on screen
  settings.url = declared.url;
  return settings;
}

class BackendConformance : public ::testing::Test {
 protected:
  void build(const std::vector<DeclaredWindow>& windows) {
    weft::GeneratedContext context;
    context.config.product_name = "Conformance";
    context.config.identifier = "org.example.conformance";
    auto assets = std::make_unique<test_support::PageAssets>();
    for (const char* page : {"index.html", "other.html"}) {
      assets->pages[page] = std::string("<!doctype html><title>") + page + "</title><p>" + page;
    }
    context.assets = std::move(assets);
    for (const DeclaredWindow& declared : windows) context.config.windows.push_back(window_settings(declared));
    app_.emplace(weft::Builder().build(std::move(context), driver_->platform()).unwrap());
    driver_->start(*app_);
  }
  weft::AppHandle handle() const { return app_->handle(); }
  weft::detail::AppCore& core() const { return weft::detail::core_of(handle()); }
  bool run_until(const std::function<bool()>& done) { return driver_->run_until(done); }
  bool loaded(std::string_view webview, std::string_view address) {
    return run_until([&] {
      const auto view = handle().get_webview(webview);
      const weft::Result<std::string> url = view ? view->url() : weft::make_error("gone");
      return url && *url == address;
    });
  }
  // True once the loop no longer takes work: the core has ended it.
  bool loop_ended() {
    return run_until([&] { return !handle().run_on_main_thread([] {}); });
  }

  std::unique_ptr<BackendDriver> driver_ = make_backend_driver();
  std::optional<weft::App> app_;
};

TEST_F(BackendConformance, EachWindowLoadsItsStartAddressMadeOnceByTheCore) {
  build({{"main", "index.html"}, {"second", "other.html"}});
  EXPECT_TRUE(loaded("main", "weft://localhost/index.html"));
  EXPECT_TRUE(loaded("second", "weft://localhost/other.html"));
}

TEST_F(BackendConformance, AClosedWindowIsForgottenItsLabelReusedAndTheLastOneEndsTheLoop) {
  build({{"main", "index.html"}, {"second", "other.html"}});
  ASSERT_TRUE(loaded("second", "weft://localhost/other.html"));
  driver_->close_window(*app_, "second");
  ASSERT_TRUE(run_until([&] { return !handle().get_window("second"); }));
  EXPECT_FALSE(handle().get_webview("second"));

  ASSERT_TRUE(core().create_window(window_settings({"second", "index.html"})));
  EXPECT_TRUE(loaded("second", "weft://localhost/index.html"));

  driver_->close_window(*app_, "second");
  ASSERT_TRUE(run_until([&] { return !handle().get_window("second"); }));
  EXPECT_TRUE(handle().run_on_main_thread([] {})) << "a window is left, so the loop goes on";
  driver_->close_window(*app_, "main");
  EXPECT_TRUE(loop_ended());
}

TEST_F(BackendConformance, AfterTheLoopHasEndedAWaitingCallAnswersAnErrorAndNeverHangs) {
  build({{"main", "index.html"}});
  handle().exit(0);
  ASSERT_TRUE(loop_ended());
  const weft::WebviewHandle main = *handle().get_webview("main");
  std::future<weft::Result<std::string>> url = std::async(std::launch::async, [main] { return main.url(); });
  ASSERT_EQ(url.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(url.get().error().message, "the event loop has ended");
  EXPECT_FALSE(handle().run_on_main_thread([] {}));
}

TEST_F(BackendConformance, DialogsAskedFromSeveralThreadsAreAnsweredInTheOrderTheUserAnswers) {
  build({{"main", "index.html"}});
  const weft::AppHandle app = handle();
  std::vector<std::future<weft::Result<bool>>> answers;
  for (int i = 0; i < 3; ++i) {
    answers.push_back(std::async(std::launch::async, [app, i] {
      weft::MessageDialog dialog;
      dialog.title = "Question";
      dialog.message = "question " + std::to_string(i);
      dialog.ok_label = "Yes";
      dialog.cancel_label = "No";
      return app.ask(dialog);
    }));
  }
  // Last asked first, the first one declined: each thread gets its own answer.
  const std::vector<std::pair<int, std::string>> presses = {{2, "Yes"}, {0, "No"}, {1, "Yes"}};
  for (const auto& press : presses) {
    EXPECT_TRUE(run_until([&] {
      return driver_->press_dialog_button(*app_, "question " + std::to_string(press.first), press.second);
    })) << press.first;
  }
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(run_until([&] { return answers[i].wait_for(0s) == std::future_status::ready; })) << i;
    const weft::Result<bool> answer = answers[i].get();
    ASSERT_TRUE(answer) << i;
    EXPECT_EQ(*answer, i != 0) << i;
  }
}

TEST_F(BackendConformance, APageThatGoesAwayTakesItsListenersAndOnlyItsOwn) {
  build({{"main", "index.html"}, {"second", "other.html"}});
  // Listeners come from loaded pages: a page still loading its first address would take them
  // with it when it commits.
  ASSERT_TRUE(driver_->finish_loading(*app_, "main"));
  ASSERT_TRUE(driver_->finish_loading(*app_, "second"));
  core().events().listen_page("ping", "main", "main", 1);
  core().events().listen_page("ping", "second", "second", 2);
  const auto listeners = [&] { return core().events().page_listeners("ping").size(); };
  ASSERT_EQ(listeners(), 2u);
  ASSERT_TRUE(driver_->reload_page(*app_, "main"));
  EXPECT_TRUE(run_until([&] { return listeners() == 1; }));
  EXPECT_EQ(core().events().page_listeners("ping").at(0).webview_label, "second");
}

// The backend reports every address its web view comes to show, the core keeps the last one,
// and a message from a document at another address is not decided at all.
TEST_F(BackendConformance, PageCallsAreDecidedForTheAddressTheWebViewShowsNow) {
  build({{"main", "index.html"}});
  ASSERT_TRUE(driver_->finish_loading(*app_, "main"));
  const auto shown = [&] {
    const weft::detail::PageAddress* page = core().page_address("main");
    return page ? page->text() : std::string("none");
  };
  const auto answer_to = [&](std::string_view document) {
    const weft::Json message = {{"cmd", "echo"}};
    std::optional<std::string> answer;
    core().on_page_message({"main", "main", std::string(document)}, core().invoke_key(), message.dump(), [&](weft::detail::PageReply reply) {
      answer = weft::Json::parse(std::get<std::string>(reply)).value("error", "");
    });
    return run_until([&] { return answer.has_value(); }) ? *answer : "no answer";
  };
  EXPECT_EQ(shown(), "weft://localhost/index.html");
  ASSERT_TRUE(driver_->navigate(*app_, "main", "weft://localhost/other.html?x=1"));
  EXPECT_EQ(shown(), "weft://localhost/other.html?x=1");
  ASSERT_TRUE(driver_->navigate(*app_, "main", "weft://localhost/other.html?x=1#part"));
  EXPECT_EQ(shown(), "weft://localhost/other.html?x=1#part");
  EXPECT_TRUE(core().page_address("main")->local());
  EXPECT_EQ(answer_to("weft://localhost/index.html"), "the page is being replaced");
  // The access table grants nothing: a message from the page shown gets as far as the grants.
  EXPECT_EQ(answer_to("weft://localhost/other.html?x=1#part"), "Command echo not allowed");
}

TEST_F(BackendConformance, AChosenMenuItemReachesTheMenuHandlersWithItsId) {
  build({{"main", "index.html"}});
  std::vector<std::string> chosen;
  handle().on_menu_event([&](const weft::AppHandle&, const std::string& id) { chosen.push_back(id); });
  weft::Menu menu;
  weft::MenuItem ping;
  ping.id = "conformance-ping";
  ping.text = "Ping";
  menu.submenus.push_back(weft::Submenu{"file", "File", true, {ping}});
  ASSERT_TRUE(handle().set_app_menu(menu));
  ASSERT_TRUE(driver_->choose_menu_item(*app_, "main", "Ping"));
  EXPECT_TRUE(run_until([&] { return chosen == std::vector<std::string>{"conformance-ping"}; }));
}

}  // namespace conformance
