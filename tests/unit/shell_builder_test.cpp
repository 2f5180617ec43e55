// The builder and the built application: facility order and settings, managed state, the ready
// step (windows, then setup), menus, dialogs and the core facilities' answers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "support/test_platform.h"
#include "invoke_key.h"
#include "shell_fixture.h"
#include "weft/dialog.h"
#include "weft/facilities.h"
#include "weft/menu.h"

namespace {

using testing::ElementsAre;
using weft::Json;

// One recorded setup call: the facility that ran and the settings section it received.
struct Seen {
  std::string name;
  Json settings;
};

// Builds a facility whose setup appends to seen, leaving the other members empty. seen is captured
// by reference, so it must outlive the build.
weft::Facility recording(std::string name, std::vector<Seen>& seen) {
  weft::Facility facility{name, {}, {}, {}};
  facility.setup = [name, &seen](const weft::AppHandle&, const Json& settings) {
    seen.push_back({name, settings});
    return weft::Status();
  };
  return facility;
}

TEST(BuilderTest, InitialisesTheShellsFacilitiesFirstThenTheRegisteredInOrderWithTheirSections) {
  std::vector<Seen> seen;
  weft::Builder builder;
  builder.add_plugin(recording("b", seen)).add_plugin(recording("updater", seen)).add_plugin(recording("a", seen));
  weft::GeneratedContext context = shell_test::make_context({});
  // Only "updater" gets a section; "unused" names no facility, and the build still succeeds.
  context.config.facility_settings["updater"] = Json{{"endpoints", {"https://x"}}};
  context.config.facility_settings["unused"] = 1;
  weft::App app = builder.build(std::move(context), test_support::test_platform()).value();

  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].name, "b");
  // A facility with no section receives a null Json.
  EXPECT_EQ(seen[0].settings, nullptr);
  EXPECT_EQ(seen[1].name, "updater");
  EXPECT_EQ(seen[1].settings, (Json{{"endpoints", {"https://x"}}}));
  EXPECT_EQ(seen[2].name, "a");
  // The nine facilities the shell adds come first, then the registered ones in the order
  // add_plugin was called.
  EXPECT_THAT(app.handle().facility_names(),
              ElementsAre("path", "event", "window", "webview", "app", "resources", "image", "menu", "tray", "b", "updater", "a"));
  EXPECT_EQ(app.handle().facility_settings("updater"), seen[1].settings);
}

TEST(BuilderTest, AFacilityOfTheSameNameReplacesTheEarlierInItsPlace) {
  std::vector<Seen> first, second;
  weft::Builder builder;
  // The later "x" takes the earlier one's place: the first x's setup never runs, and x stays ahead
  // of y.
  builder.add_plugin(recording("x", first)).add_plugin(recording("y", first)).add_plugin(recording("x", second));
  weft::App app = builder.build(shell_test::make_context({}), test_support::test_platform()).value();
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].name, "y");
  EXPECT_EQ(second.size(), 1u);
  const std::vector<std::string> names = app.handle().facility_names();
  EXPECT_THAT(std::vector<std::string>(names.end() - 2, names.end()), ElementsAre("x", "y"));
}

TEST(BuilderTest, AFacilityThatRejectsItsSettingsFailsTheBuild) {
  weft::Builder builder;
  builder.add_plugin({"picky", {}, [](const weft::AppHandle&, const Json&) { return weft::Status(weft::make_error("bad section")); }, {}});
  weft::Result<weft::App> app = builder.build(shell_test::make_context({}), test_support::test_platform());
  ASSERT_FALSE(app.ok());
  EXPECT_EQ(app.error().message, "facility `picky` failed to initialise: bad section");

  weft::Builder shadowing;
  // A registered facility may not take the name of one the shell adds, so this build fails.
  shadowing.add_plugin({"event", {}, {}, {}});
  EXPECT_FALSE(shadowing.build(shell_test::make_context({}), test_support::test_platform()).ok());
}

struct Counter {
  int value = 0;
};

TEST(BuilderTest, ManagedStateIsFoundByType) {
  weft::Builder builder;
  builder.manage_state(std::make_shared<Counter>(Counter{7}));
  weft::App app = builder.build(shell_test::make_context({}), test_support::test_platform()).value();
  EXPECT_EQ(app.handle().state<Counter>().value, 7);
  // try_state returns null for a type that was never managed, whereas state<T> is fatal for it, as
  // the death test shows.
  EXPECT_EQ(app.handle().try_state<std::string>(), nullptr);
}

TEST(BuilderDeathTest, ManagingATypeTwiceOrMissingStateIsFatal) {
  // The expected message escapes the parentheses because EXPECT_DEATH matches it as a regular
  // expression.
  EXPECT_DEATH(
      {
        weft::Builder builder;
        builder.manage_state(std::make_shared<Counter>()).manage_state(std::make_shared<Counter>());
      },
      "state for type '\\(anonymous namespace\\)::Counter' is already being managed");
  EXPECT_DEATH(
      {
        weft::Builder builder;
        weft::App app = builder.build(shell_test::make_context({}), test_support::test_platform()).value();
        (void)app.handle().state<Counter>();
      },
      "state not managed for the type '\\(anonymous namespace\\)::Counter'");
}

TEST(BuilderTest, WhenTheLoopIsReadyTheWindowsExistBeforeTheSetupStepRuns) {
  std::vector<std::string> windows_at_setup;
  weft::Builder builder;
  builder.add_plugin(weft::facilities::os(test_support::services()));
  builder.setup([&](const weft::AppHandle& app) {
    if (app.get_window("main")) windows_at_setup.push_back("main");
    return weft::Status();
  });
  weft::App app = builder.build(shell_test::make_context({}), test_support::test_platform()).value();
  // build creates no window; start runs the ready step, which makes the configured windows and
  // only then calls setup.
  weft::testing::HeadlessBackend& backend = weft::testing::headless(app);
  EXPECT_TRUE(backend.windows().empty());
  backend.start();
  EXPECT_THAT(windows_at_setup, ElementsAre("main"));

  ASSERT_EQ(backend.windows().size(), 1u);
  const weft::detail::WindowContent& content = backend.windows()[0].content;
  EXPECT_EQ(content.url, "weft://localhost/index.html");
  // The bridge, the ten page-API scripts, then the os facility's own script.
  ASSERT_EQ(content.user_scripts.size(), 12u);
  EXPECT_THAT(content.user_scripts[0], testing::HasSubstr("__WEFT_INTERNALS__"));
  EXPECT_THAT(content.user_scripts[0], testing::HasSubstr("\"currentWindow\":{\"label\":\"main\"}"));
  EXPECT_THAT(content.user_scripts[0], testing::Not(testing::HasSubstr(backend.host().invoke_key())));
  EXPECT_THAT(content.user_scripts[1], testing::HasSubstr("window.__WEFT__"));
  EXPECT_THAT(content.user_scripts[11], testing::HasSubstr("__WEFT_OS_PLUGIN_INTERNALS__"));
}

TEST(BuilderDeathTest, ASetupFailureStopsTheApplication) {
  // The first case fails in setup and the second while creating windows; both abort with the same
  // prefix.
  EXPECT_DEATH(
      {
        weft::Builder builder;
        builder.setup([](const weft::AppHandle&) { return weft::Status(weft::make_error("no menu")); });
        weft::App app = builder.build(shell_test::make_context({}), test_support::test_platform()).value();
        weft::testing::headless(app).start();
      },
      "Setting up the application failed: no menu");
  EXPECT_DEATH(
      {
        weft::Builder builder;
        weft::App app = builder.build(shell_test::make_context({}), test_support::test_platform()).value();
        weft::testing::headless(app).fail_creating_windows("no display");
        weft::testing::headless(app).start();
      },
      "Setting up the application failed: no display");
}

TEST(BuilderTest, TheAppMenuGoesToEveryWindowAndClicksReachEveryHandler) {
  weft::Builder builder;
  auto app = shell_test::run(builder, shell_test::make_context({}));
  weft::Menu menu;
  menu.submenus.push_back({"", "File", true, {}});
  // With only one window open, the menu is attached once, to main.
  ASSERT_TRUE(app.handle().set_app_menu(menu).ok());
  ASSERT_EQ(app.backend.menus().size(), 1u);
  EXPECT_EQ(app.backend.menus()[0].window_label, "main");
  EXPECT_EQ(app.backend.menus()[0].menu.submenus[0].text, "File");

  std::vector<std::string> clicks;
  app.handle().on_menu_event([&](const weft::AppHandle&, const std::string& id) { clicks.push_back("1:" + id); });
  app.handle().on_menu_event([&](const weft::AppHandle&, const std::string& id) { clicks.push_back("2:" + id); });
  // Every handler registered with on_menu_event gets the click, in the order the handlers were
  // registered.
  app.backend.click_menu_item("upload");
  EXPECT_THAT(clicks, ElementsAre("1:upload", "2:upload"));
}

TEST(BuilderTest, ADialogFromABackgroundTaskIsAnsweredOnTheMainThread) {
  weft::Builder builder;
  auto app = shell_test::run(builder, shell_test::make_context({}));
  // Two answers are queued; the third dialog finds none and reads as false.
  app.backend.answer_dialogs({weft::testing::DialogAnswer::first_button, weft::testing::DialogAnswer::second_button});
  std::atomic<int> answered = 0;
  std::vector<bool> answers(3);
  for (int i = 0; i < 3; ++i) {
    app.handle().spawn([&, i] {
      weft::MessageDialog dialog;
      dialog.title = "Title";
      dialog.message = "Text " + std::to_string(i);
      answers[i] = app.handle().ask(dialog).value();
      ++answered;
    });
    // Waiting for each task before spawning the next makes the dialogs ask in order, so answers[i]
    // pairs with the i-th queued answer.
    ASSERT_TRUE(app.backend.run_until([&] { return answered == i + 1; }));
  }
  EXPECT_EQ(answers, (std::vector<bool>{true, false, false}));  // the third one is closed
  EXPECT_EQ(app.backend.dialogs().size(), 3u);
}

TEST(BuilderTest, WindowRequestsAndScriptsGoToTheMainThread) {
  weft::Builder builder;
  auto app = shell_test::run(builder, shell_test::make_context({}));
  // The worker waits for each request's answer while the main thread serves it.
  std::atomic<bool> done = false;
  // Each call on the worker waits for its answer, so the test pumps the loop with run_until;
  // joining before that would leave the worker waiting.
  std::thread worker([&] {
    const weft::WindowHandle window = app.handle().get_window("main").value();
    EXPECT_TRUE(window.show().ok());
    EXPECT_TRUE(window.unminimize().ok());
    EXPECT_TRUE(window.set_focus().ok());
    EXPECT_TRUE(app.handle().get_webview("main")->eval("location.reload()").ok());
    done = true;
  });
  EXPECT_TRUE(app.backend.run_until([&] { return done.load(); }));
  worker.join();
  // Drains whatever is still queued before the recorded requests are read.
  app.backend.run_until_idle();
  using Kind = weft::testing::WindowRequest::Kind;
  EXPECT_THAT(app.backend.window_requests(),
              ElementsAre(weft::testing::WindowRequest{Kind::show, "main"},
                          weft::testing::WindowRequest{Kind::unminimize, "main"},
                          weft::testing::WindowRequest{Kind::focus, "main"}));
  EXPECT_THAT(app.backend.evaluated_scripts("main"), ElementsAre("location.reload()"));
  // Asking for a label that has no web view gives an empty optional instead of failing.
  EXPECT_EQ(app.handle().get_webview("nothing"), std::nullopt);
}

TEST(BuilderTest, TheAppFacilityAnswersTheApplicationsIdentity) {
  weft::Builder builder;
  auto app = shell_test::run(builder, shell_test::make_context({"plugin:app|version", "plugin:app|name",
                                                                "plugin:app|identifier", "plugin:app|weft_version",
                                                                "plugin:app|no_such_command"}));
  // These identity values come from the context that shell_test::make_context builds.
  EXPECT_EQ(app.call("plugin:app|version").value(), "1.2.3");
  EXPECT_EQ(app.call("plugin:app|name").value(), "Sample");
  EXPECT_EQ(app.call("plugin:app|identifier").value(), "org.example.sample");
  // Only the type is checked, because the framework's own version is not set by the test's
  // context.
  EXPECT_TRUE(app.call("plugin:app|weft_version").value().is_string());
  const weft::Result<Json> unknown = app.call("plugin:app|no_such_command");
  // The streamed text is built only when the assertion fails, that is when the call succeeded, so
  // value() is read only when a value exists.
  ASSERT_FALSE(unknown) << unknown.value().dump();
  EXPECT_EQ(unknown.error().message, "Command plugin:app|no_such_command not found");
}

TEST(InvokeKeyTest, IsTwentyZ85CharactersFreshForEachProcess) {
  const std::uint8_t sample[] = {0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};
  // The eight bytes encode to ten characters, five for every four bytes, as Z85 does.
  EXPECT_EQ(weft::detail::encode_z85(sample), "HelloWorld");
  const std::string key = weft::detail::make_invoke_key();
  EXPECT_EQ(key.size(), 20u);
  EXPECT_NE(key, weft::detail::make_invoke_key());
  EXPECT_TRUE(weft::detail::same_key(key, key));
  // A key one character shorter never matches the full key.
  EXPECT_FALSE(weft::detail::same_key(key, key.substr(1)));
}

}  // namespace
