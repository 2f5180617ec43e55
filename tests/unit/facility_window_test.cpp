// The window, web-view and app facilities on the headless backend: facts answered from the
// backend in physical pixels, monitors, the window list, window events reaching the page, and
// the errors for unknown labels and points outside every monitor.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "access_table.h"
#include "app_core.h"
#include "facility_fixture.h"

namespace {

using weft::Json;

// Runs an app with no extra facilities and gives short access to the headless display and the main
// window's facts. Changing those facts changes what the window commands answer.
struct WindowApp {
  shell_test::Running app = facility_test::run_with({});
  weft::testing::HeadlessDisplay& display() { return app.backend.display(); }
  weft::detail::WindowFacts& main() { return display().windows.at("main"); }
};

TEST(WindowFacilityTest, AnswersTheWindowsFactsByCommand) {
  WindowApp fixture;
  weft::detail::WindowFacts& facts = fixture.main();
  facts.title = "Sample";
  // Rectangles are position then size. The answers repeat them unchanged with scale factor 2.0, so
  // sizes and positions are given in physical pixels.
  facts.inner = {{10, 20}, {1600, 1200}};
  facts.outer = {{8, 0}, {1604, 1222}};
  facts.scale_factor = 2.0;
  facts.maximized = true;
  facts.closable = false;
  facts.theme = weft::Theme::dark;
  // current_monitor expects the headless display's default monitor, whose work area is shorter
  // than its full height.
  const struct {
    const char* command;
    Json expected;
  } cases[] = {
      {"title", "Sample"},
      {"inner_size", {{"width", 1600}, {"height", 1200}}},
      {"outer_size", {{"width", 1604}, {"height", 1222}}},
      {"inner_position", {{"x", 10}, {"y", 20}}},
      {"outer_position", {{"x", 8}, {"y", 0}}},
      {"scale_factor", 2.0},
      {"is_maximized", true},
      {"is_closable", false},
      {"is_minimized", false},
      {"theme", "dark"},
      {"current_monitor",
       {{"name", "Headless-1"},
        {"position", {{"x", 0}, {"y", 0}}},
        {"size", {{"width", 1920}, {"height", 1080}}},
        {"workArea", {{"position", {{"x", 0}, {"y", 0}}}, {"size", {{"width", 1920}, {"height", 1040}}}}},
        {"scaleFactor", 1.0}}},
  };
  for (const auto& c : cases) {
    // Each command is called with the explicit label "main".
    weft::Result<Json> answer = fixture.app.call(std::string("plugin:window|") + c.command, {{"label", "main"}});
    ASSERT_TRUE(answer.ok()) << c.command << ": " << answer.error().message;
    EXPECT_EQ(*answer, c.expected) << c.command;
  }
  // Without a label the call means the caller's own window.
  EXPECT_EQ(fixture.app.call("plugin:window|title").value(), "Sample");
}

// An unknown label is named in the error. activity_name and scene_identifier exist for other
// systems and fail with a fixed "not supported on Linux" message.
TEST(WindowFacilityTest, RefusesUnknownWindowsAndPlatformValuesOfOtherSystems) {
  WindowApp fixture;
  weft::Result<Json> unknown = fixture.app.call("plugin:window|inner_size", {{"label", "elsewhere"}});
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error().message, "no window labelled `elsewhere`");
  for (const char* command : {"activity_name", "scene_identifier"}) {
    weft::Result<Json> answer = fixture.app.call(std::string("plugin:window|") + command);
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error().message, std::string("`") + command + "` is not supported on Linux");
  }
}

TEST(WindowFacilityTest, FindsMonitorsByPointAndRefusesAPointOutsideEveryOne) {
  WindowApp fixture;
  // A second monitor right of the first, at x 1920 and 2560 wide, covering x 1920 to 4479.
  fixture.display().monitors.push_back({"Headless-2", {{1920, 0}, {2560, 1440}}, {{1920, 0}, {2560, 1440}}, 2.0, false});
  EXPECT_EQ(fixture.app.call("plugin:window|available_monitors")->size(), 2u);
  EXPECT_EQ(fixture.app.call("plugin:window|primary_monitor")->at("name"), "Headless-1");
  // A monitor covers from its position up to, but not including, position plus size. So 1919.5 is
  // still on the first, 4480 is past the second, and -1 is left of both. A text x and 1e300 are
  // refused as arguments, not as points.
  const struct {
    Json x, y;
    std::string expected;  // a monitor's name or the error's start
  } cases[] = {
      {0, 0, "Headless-1"},
      {1919.5, 1079, "Headless-1"},
      {1920, 0, "Headless-2"},
      {4479, 1439, "Headless-2"},
      {4480, 0, "no monitor shows the point (4480, 0)"},
      {-1, 5, "no monitor shows the point (-1, 5)"},
      {"left", 5, "invalid args `x`"},
      {1e300, 5, "invalid args `x`"},
  };
  for (const auto& c : cases) {
    weft::Result<Json> answer = fixture.app.call("plugin:window|monitor_from_point", {{"x", c.x}, {"y", c.y}});
    // On success the monitor's name is compared, on failure the error message, both by prefix.
    const std::string said = answer ? answer->at("name").get<std::string>() : answer.error().message;
    EXPECT_TRUE(said.starts_with(c.expected)) << c.x << "," << c.y << ": " << said;
  }
}

TEST(WindowFacilityTest, TogglesMaximizeOnlyForWindowsThatMayBeMaximized) {
  WindowApp fixture;
  // Each toggle flips maximized. Once maximizable is false the call still succeeds but leaves the
  // window unmaximized.
  ASSERT_TRUE(fixture.app.call("plugin:window|internal_toggle_maximize").ok());
  EXPECT_TRUE(fixture.main().maximized);
  ASSERT_TRUE(fixture.app.call("plugin:window|internal_toggle_maximize").ok());
  EXPECT_FALSE(fixture.main().maximized);
  fixture.main().maximizable = false;
  ASSERT_TRUE(fixture.app.call("plugin:window|internal_toggle_maximize").ok());
  EXPECT_FALSE(fixture.main().maximized);
}

TEST(WindowFacilityTest, ListsWindowsAndWebviewsWithTheirPlaces) {
  WindowApp fixture;
  fixture.main().inner.size = {800, 600};
  fixture.display().cursor = {33, 44};
  // The single web view sits at (0, 0) with the window's inner size, and the cursor position comes
  // from the display.
  EXPECT_EQ(fixture.app.call("plugin:window|get_all_windows").value(), Json::array({"main"}));
  EXPECT_EQ(fixture.app.call("plugin:webview|get_all_webviews").value(),
            Json::array({{{"label", "main"}, {"windowLabel", "main"}}}));
  EXPECT_EQ(fixture.app.call("plugin:webview|webview_size").value(), (Json{{"width", 800}, {"height", 600}}));
  EXPECT_EQ(fixture.app.call("plugin:webview|webview_position").value(), (Json{{"x", 0}, {"y", 0}}));
  EXPECT_EQ(fixture.app.call("plugin:window|cursor_position").value(), (Json{{"x", 33}, {"y", 44}}));
  EXPECT_FALSE(fixture.app.call("plugin:webview|webview_size", {{"label", "nowhere"}}).ok());
}

TEST(WindowFacilityTest, WindowEventsReachThePagesOfThatWindow) {
  WindowApp fixture;
  for (const char* name : {"weft://resize", "weft://close-requested"}) {
    // Both events are listened to with handler 7 and then delivered from the host as the backend
    // would. run_until_idle lets the queued deliveries reach the page in the order sent, and the
    // resize payload carries the new size.
    ASSERT_TRUE(fixture.app.call("plugin:event|listen", {{"event", name}, {"handler", 7}}).ok());
  }
  weft::detail::WindowEvent resized(weft::detail::WindowEvent::Kind::resized);
  resized.size = {640, 480};
  fixture.app.backend.host().on_window_event("main", resized);
  fixture.app.backend.host().on_window_event("main",
                                             weft::detail::WindowEvent(weft::detail::WindowEvent::Kind::close_requested));
  fixture.app.backend.run_until_idle();
  const auto& events = fixture.app.backend.page_events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].event, "weft://resize");
  EXPECT_EQ(events[0].payload, (Json{{"width", 640}, {"height", 480}}));
  EXPECT_EQ(events[1].event, "weft://close-requested");
}

TEST(AppFacilityTest, AnswersDesktopValuesAndTellsListenersOfTheExitRequest) {
  WindowApp fixture;
  EXPECT_EQ(fixture.app.call("plugin:app|supports_multiple_windows").value(), true);
  EXPECT_TRUE(fixture.app.call("plugin:app|bundle_type").ok());
  // "back-button" is refused as an unknown event. After registering for exit-requested, a quit
  // click tells handler 3 with code 0.
  weft::Result<Json> wrong = fixture.app.call("plugin:app|register_listener", {{"event", "back-button"}, {"handler", 3}});
  ASSERT_FALSE(wrong.ok());
  EXPECT_THAT(wrong.error().message, testing::HasSubstr("unknown application event `back-button`"));

  weft::Result<Json> id = fixture.app.call("plugin:app|register_listener", {{"event", "exit-requested"}, {"handler", 3}});
  ASSERT_TRUE(id.ok()) << id.error().message;
  fixture.app.backend.click_quit();
  fixture.app.backend.run_until_idle();
  ASSERT_EQ(fixture.app.backend.page_events().size(), 1u);
  EXPECT_EQ(fixture.app.backend.page_events()[0].handler, 3u);
  EXPECT_EQ(fixture.app.backend.page_events()[0].payload, (Json{{"code", 0}}));
}

TEST(AppFacilityTest, ARemovedListenerHearsNothing) {
  WindowApp fixture;
  weft::Result<Json> id = fixture.app.call("plugin:app|register_listener", {{"event", "exit-requested"}, {"handler", 3}});
  // The id returned by register_listener removes the listener, so a later quit click yields no
  // page events.
  ASSERT_TRUE(fixture.app.call("plugin:app|remove_listener", {{"event", "exit-requested"}, {"id", *id}}).ok());
  fixture.app.backend.click_quit();
  fixture.app.backend.run_until_idle();
  EXPECT_TRUE(fixture.app.backend.page_events().empty());
}

}  // namespace
