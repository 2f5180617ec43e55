// The configuration record the shell is built from.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "weft/json.h"
#include "weft/semver.h"
#include "weft/url.h"

namespace weft {

// Logical (device-independent) pixels; the window scales them by its monitor's factor.
struct LogicalPosition {
  double x = 0.0;
  double y = 0.0;
};

struct LogicalSize {
  double width = 0.0;
  double height = 0.0;
};

struct Color {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  std::uint8_t alpha = 255;
};

enum class Theme { light, dark };

// `visible` is the platform's plain title bar.
enum class TitleBarStyle { visible, transparent, overlay };

enum class ScrollBarStyle { standard, fluent_overlay };

enum class BackgroundThrottling { disabled, suspend, throttle };

// Effects the window's backdrop asks of the platform (names as the platform calls them).
struct WindowEffects {
  std::vector<std::string> effects;
  std::optional<std::string> state;
  std::optional<double> radius;
  std::optional<Color> color;
};

// One window's settings; the defaults are the shell's.
struct WindowSettings {
  std::string label = "main";
  std::string url = "index.html";  // an application asset path, or an external address
  bool create = true;              // created when the application starts
  std::string title = "weft";

  std::optional<double> x;
  std::optional<double> y;
  double width = 800.0;
  double height = 600.0;
  std::optional<double> min_width;
  std::optional<double> min_height;
  std::optional<double> max_width;
  std::optional<double> max_height;
  // Keeps the window inside its monitor's work area, less this margin.
  std::optional<LogicalSize> prevent_overflow;
  bool center = false;

  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool fullscreen = false;
  bool focus = true;  // focused when created
  bool focusable = true;
  bool transparent = false;
  bool maximized = false;
  bool visible = true;
  bool decorations = true;
  bool always_on_bottom = false;
  bool always_on_top = false;
  bool visible_on_all_workspaces = false;
  bool content_protected = false;
  bool skip_taskbar = false;
  bool shadow = true;
  bool hidden_title = false;
  bool accept_first_mouse = false;
  std::optional<Theme> theme;
  TitleBarStyle title_bar_style = TitleBarStyle::visible;
  std::optional<LogicalPosition> traffic_light_position;
  std::optional<std::string> tabbing_identifier;
  std::optional<WindowEffects> window_effects;
  std::optional<std::string> parent;  // the parent window's label
  std::optional<std::string> window_classname;
  std::optional<Color> background_color;

  // The web view.
  std::optional<std::string> user_agent;
  // The window's own file drag-and-drop handling; off lets drops reach the page.
  bool drag_drop_enabled = true;
  bool incognito = false;
  bool zoom_hotkeys_enabled = false;
  bool browser_extensions_enabled = false;
  bool use_https_scheme = false;
  bool javascript_disabled = false;
  bool allow_link_preview = true;
  bool disable_input_accessory_view = false;
  bool general_autofill_enabled = true;
  std::optional<bool> devtools;  // absent: on in debug builds only
  std::optional<std::string> additional_browser_args;
  std::optional<Url> proxy_url;
  std::optional<BackgroundThrottling> background_throttling;
  std::optional<std::filesystem::path> data_directory;
  std::optional<std::array<std::uint8_t, 16>> data_store_identifier;
  ScrollBarStyle scroll_bar_style = ScrollBarStyle::standard;
  std::optional<std::string> activity_name;
  std::optional<std::string> created_by_activity_name;
  std::optional<std::string> requested_by_scene_identifier;
};

// Every key of the window record under its configuration name, with its value as JSON (absent
// optional keys read as null, enumerations as their configuration texts).
struct WindowSettingsKey {
  std::string_view name;
  Json (*read)(const WindowSettings&);
};
std::span<const WindowSettingsKey> window_settings_keys();

// Facility settings by facility name; a facility without an entry runs on its defaults.
using FacilitySettings = std::unordered_map<std::string, Json>;

struct BuiltInConfig {
  std::string product_name;
  std::string version;
  std::string identifier;  // also names the web view's profile folder
  std::vector<WindowSettings> windows;
  std::string content_security_policy;
  bool with_global_page_api = false;  // installs the page-API scripts into every page
  std::optional<Url> dev_url;         // development builds only
  std::filesystem::path frontend_dist;  // build time only
  std::vector<std::string> bundle_icons;  // packaging only
  FacilitySettings facility_settings;
};

// The declared window with this label, or nothing.
inline const WindowSettings* find_window_settings(const BuiltInConfig& config,
                                                  std::string_view label) {
  for (const WindowSettings& window : config.windows) {
    if (window.label == label) return &window;
  }
  return nullptr;
}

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
