/*
 * Reads each window setting through the library's key table into a name-to-JSON map. The tests
 * check that the table has 61 distinct keys, that every main-window value is as listed, and that
 * the main window differs from the default window in exactly seven keys. An absent optional value
 * reads as JSON null.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "built_in_config.h"
#include "weft/config.h"

namespace {

// Maps each key's name to what its reader returns for `window`; a repeated name would overwrite an
// earlier entry, which the distinct-keys test rules out.
std::map<std::string, weft::Json> read_all(const weft::WindowSettings& window) {
  std::map<std::string, weft::Json> values;
  for (const weft::WindowSettingsKey& key : weft::window_settings_keys()) {
    values[std::string(key.name)] = key.read(window);
  }
  return values;
}

// The keys in which the main window departs from the shell's window defaults.
const std::map<std::string, weft::Json> main_window_departures = {
    {"title", "Tessivar"},  {"width", 1280.0},   {"height", 820.0},
    {"minWidth", 820.0},    {"minHeight", 600.0}, {"center", true},
    {"dragDropEnabled", false},
};

TEST(ConfigWindowSettings, RecordHasExactlySixtyOneDistinctKeys) {
  std::set<std::string> names;
  for (const weft::WindowSettingsKey& key : weft::window_settings_keys()) {
    // emplace reports false in `second` when the name is already in the set.
    EXPECT_TRUE(names.emplace(key.name).second) << "duplicate key " << key.name;
  }
  EXPECT_EQ(names.size(), 61u);
}

TEST(ConfigWindowSettings, MainWindowHoldsTheShellDefaultsOutsideItsOwnKeys) {
  const std::vector<std::string> on = {
      "create", "resizable", "maximizable", "minimizable", "closable", "focus", "focusable",
      "visible", "decorations", "shadow", "allowLinkPreview", "generalAutofillEnabled"};
  const std::vector<std::string> off = {
      "fullscreen", "transparent", "maximized", "alwaysOnBottom", "alwaysOnTop",
      "visibleOnAllWorkspaces", "contentProtected", "skipTaskbar", "hiddenTitle",
      "acceptFirstMouse", "incognito", "zoomHotkeysEnabled", "browserExtensionsEnabled",
      "useHttpsScheme", "javascriptDisabled", "disableInputAccessoryView"};
  const std::vector<std::string> absent = {
      "x", "y", "maxWidth", "maxHeight", "preventOverflow", "userAgent", "windowClassname",
      "theme", "trafficLightPosition", "tabbingIdentifier", "additionalBrowserArgs",
      "windowEffects", "parent", "proxyUrl", "devtools", "backgroundColor",
      "backgroundThrottling", "dataDirectory", "dataStoreIdentifier", "activityName",
      "createdByActivityName", "requestedBySceneIdentifier"};

  // The expected map holds 7 departures, 4 fixed values, 12 on, 16 off and 22 absent keys: 7 + 4 +
  // 12 + 16 + 22 = 61.
  std::map<std::string, weft::Json> expected = main_window_departures;
  expected["label"] = "main";
  expected["url"] = "index.html";
  expected["titleBarStyle"] = "visible";
  expected["scrollBarStyle"] = "default";
  for (const std::string& key : on) expected[key] = true;
  for (const std::string& key : off) expected[key] = false;
  for (const std::string& key : absent) expected[key] = nullptr;
  // A total of 61 also shows that no name sits in two of the groups.
  ASSERT_EQ(expected.size(), 61u);

  EXPECT_EQ(read_all(tessivar::main_window_settings()), expected);
}

TEST(ConfigWindowSettings, MainWindowDepartsFromTheDefaultsInSevenKeysOnly) {
  // A default-constructed record gives the shell defaults. Since only the seven keys may differ,
  // the defaults must already hold label "main", url "index.html" and the listed bar styles.
  const auto defaults = read_all(weft::WindowSettings{});
  const auto main_window = read_all(tessivar::main_window_settings());
  std::map<std::string, weft::Json> departures;
  for (const auto& [key, value] : main_window) {
    if (defaults.at(key) != value) departures[key] = value;
  }
  EXPECT_EQ(departures, main_window_departures);

  // These pin the baselines of the departures: width 800 to 1280, height 600 to 820, no minimums
  // to 820 by 600, centering off to on, and drag and drop on to off.
  EXPECT_EQ(defaults.at("width"), 800.0);
  EXPECT_EQ(defaults.at("height"), 600.0);
  EXPECT_TRUE(defaults.at("minWidth").is_null());
  EXPECT_TRUE(defaults.at("minHeight").is_null());
  EXPECT_EQ(defaults.at("center"), false);
  EXPECT_EQ(defaults.at("dragDropEnabled"), true);
}

TEST(ConfigWindowSettings, MinimumSizeFitsInsideTheInitialSize) {
  const weft::WindowSettings window = tessivar::main_window_settings();
  ASSERT_TRUE(window.min_width && window.min_height);
  EXPECT_LT(*window.min_width, window.width);
  EXPECT_LT(*window.min_height, window.height);
  // Worked through: 820 < 1280 and 600 < 820, and the minimum width equals the initial height,
  // both 820.
  EXPECT_EQ(*window.min_width, window.height);
}

}  // namespace
