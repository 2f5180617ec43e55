// What the headless backend shows in place of a display: each window's facts (made from its
// settings, changed by the test as the user would), the monitors, the pointer, popped-up menus
// and tray icons.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tray_icon.h"
#include "weft/config.h"
#include "weft/menu.h"
#include "window_facts.h"

namespace weft::testing {

struct PoppedUpMenu {
  std::string window_label;
  std::vector<MenuItem> items;
  std::optional<detail::PhysicalPoint> at;
};

struct HeadlessDisplay {
  // One monitor of 1920×1080 at scale 1 unless a test says otherwise.
  std::vector<detail::MonitorFacts> monitors{
      {"Headless-1", {{0, 0}, {1920, 1080}}, {{0, 0}, {1920, 1040}}, 1.0, true}};
  detail::PhysicalPoint cursor;
  std::map<std::string, detail::WindowFacts, std::less<>> windows;
  std::vector<std::string> devtools_toggled;
  std::vector<PoppedUpMenu> popups;
  std::map<std::string, detail::TrayIconState, std::less<>> trays;

  void add_window(const WindowSettings& settings);
};

}  // namespace weft::testing
