// The configuration record the shell is built from.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "weft/json.h"
#include "weft/semver.h"
#include "weft/url.h"

namespace weft {

// One window's settings; the defaults are the shell's.
struct WindowSettings {
  std::string label = "main";
  std::string url = "index.html";
  bool create = true;
  std::string title = "weft";
  double width = 800.0;
  double height = 600.0;
  std::optional<double> min_width;
  std::optional<double> min_height;
  bool center = false;
  bool drag_drop_enabled = true;
  bool resizable = true;
  bool visible = true;
  bool decorations = true;
};

// Facility settings by facility name.
using FacilitySettings = std::unordered_map<std::string, Json>;

struct BuiltInConfig {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::vector<WindowSettings> windows;
  std::string content_security_policy;
  bool with_global_page_api = false;
  std::optional<Url> dev_url;
  std::string frontend_dist;
  std::vector<std::string> bundle_icons;
  FacilitySettings facility_settings;
};

struct AppPackageInfo {
  std::string name;
  SemVer version;
  std::string_view authors;
  std::string_view description;
  std::string_view package_name;
};

// Raw RGBA, 8 bits a channel, rows from the top.
struct Icon {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::span<const std::uint8_t> rgba;
};

}  // namespace weft
