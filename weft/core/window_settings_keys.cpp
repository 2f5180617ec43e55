/*
 * Lists every window setting under the name pages use, each with a function that reads that member
 * of WindowSettings and turns it into JSON. read<member> picks the to_json overload by the
 * member's type. Optional members go through the template that yields null when they are empty.
 * window_settings_keys exposes the table as a span over static storage, in the order written here.
 */
#include <cstdio>

#include "weft/config.h"

namespace weft {
namespace {

Json to_json(bool value) { return value; }
Json to_json(double value) { return value; }
Json to_json(const std::string& value) { return value; }
// Paths are written in the narrow native format that path::string() gives.
Json to_json(const std::filesystem::path& value) { return value.string(); }
Json to_json(const Url& value) { return value.href(); }
Json to_json(const LogicalPosition& value) { return {{"x", value.x}, {"y", value.y}}; }
Json to_json(const LogicalSize& value) {
  return {{"width", value.width}, {"height", value.height}};
}

Json to_json(const Color& value) {
  // The text takes nine characters plus the terminator when each channel fits two hex digits: red
  // 255, green 0, blue 128 and alpha 255 give "#ff0080ff".
  char text[10];
  std::snprintf(text, sizeof text, "#%02x%02x%02x%02x", value.red, value.green, value.blue,
                value.alpha);
  return std::string(text);
}

// Sixteen bytes become a JSON array of sixteen numbers, not a text.
Json to_json(const std::array<std::uint8_t, 16>& value) {
  Json bytes = Json::array();
  for (std::uint8_t byte : value) bytes.push_back(byte);
  return bytes;
}

// Any value other than light is written as dark.
Json to_json(Theme value) { return value == Theme::light ? "light" : "dark"; }

Json to_json(TitleBarStyle value) {
  switch (value) {
    case TitleBarStyle::visible: return "visible";
    case TitleBarStyle::transparent: return "transparent";
    case TitleBarStyle::overlay: return "overlay";
  }
  // Only a value outside the enumerators reaches here, and it becomes null.
  return nullptr;
}

Json to_json(ScrollBarStyle value) {
  // The standard style is named "default" for the page.
  return value == ScrollBarStyle::standard ? "default" : "fluentOverlay";
}

Json to_json(BackgroundThrottling value) {
  switch (value) {
    case BackgroundThrottling::disabled: return "disabled";
    case BackgroundThrottling::suspend: return "suspend";
    case BackgroundThrottling::throttle: return "throttle";
  }
  return nullptr;
}

Json to_json(const WindowEffects& value) {
  // Unlike optional members, an unset state, radius or color is left out rather than written as
  // null.
  Json effects = {{"effects", value.effects}};
  if (value.state) effects["state"] = *value.state;
  if (value.radius) effects["radius"] = *value.radius;
  if (value.color) effects["color"] = to_json(*value.color);
  return effects;
}

// It is placed after the plain overloads so that lookup inside it finds them for the contained
// value. An empty optional gives JSON null.
template <class T>
Json to_json(const std::optional<T>& value) {
  return value ? to_json(*value) : Json(nullptr);
}

// The pointer to member is a template argument, so each instantiation is a plain function whose
// address fits the constexpr table.
template <auto member>
Json read(const WindowSettings& settings) {
  return to_json(settings.*member);
}

using W = WindowSettings;

// Each entry pairs the page's camelCase name with the reader of the member spelled with the same
// words.
constexpr WindowSettingsKey keys[] = {
    {"label", read<&W::label>},
    {"url", read<&W::url>},
    {"create", read<&W::create>},
    {"title", read<&W::title>},
    {"x", read<&W::x>},
    {"y", read<&W::y>},
    {"width", read<&W::width>},
    {"height", read<&W::height>},
    {"minWidth", read<&W::min_width>},
    {"minHeight", read<&W::min_height>},
    {"maxWidth", read<&W::max_width>},
    {"maxHeight", read<&W::max_height>},
    {"preventOverflow", read<&W::prevent_overflow>},
    {"center", read<&W::center>},
    {"resizable", read<&W::resizable>},
    {"maximizable", read<&W::maximizable>},
    {"minimizable", read<&W::minimizable>},
    {"closable", read<&W::closable>},
    {"fullscreen", read<&W::fullscreen>},
    {"focus", read<&W::focus>},
    {"focusable", read<&W::focusable>},
    {"transparent", read<&W::transparent>},
    {"maximized", read<&W::maximized>},
    {"visible", read<&W::visible>},
    {"decorations", read<&W::decorations>},
    {"alwaysOnBottom", read<&W::always_on_bottom>},
    {"alwaysOnTop", read<&W::always_on_top>},
    {"visibleOnAllWorkspaces", read<&W::visible_on_all_workspaces>},
    {"contentProtected", read<&W::content_protected>},
    {"skipTaskbar", read<&W::skip_taskbar>},
    {"shadow", read<&W::shadow>},
    {"hiddenTitle", read<&W::hidden_title>},
    {"acceptFirstMouse", read<&W::accept_first_mouse>},
    {"theme", read<&W::theme>},
    {"titleBarStyle", read<&W::title_bar_style>},
    {"trafficLightPosition", read<&W::traffic_light_position>},
    {"tabbingIdentifier", read<&W::tabbing_identifier>},
    {"windowEffects", read<&W::window_effects>},
    {"parent", read<&W::parent>},
    {"windowClassname", read<&W::window_classname>},
    {"backgroundColor", read<&W::background_color>},
    {"userAgent", read<&W::user_agent>},
    {"dragDropEnabled", read<&W::drag_drop_enabled>},
    {"incognito", read<&W::incognito>},
    {"zoomHotkeysEnabled", read<&W::zoom_hotkeys_enabled>},
    {"browserExtensionsEnabled", read<&W::browser_extensions_enabled>},
    {"useHttpsScheme", read<&W::use_https_scheme>},
    {"javascriptDisabled", read<&W::javascript_disabled>},
    {"allowLinkPreview", read<&W::allow_link_preview>},
    {"disableInputAccessoryView", read<&W::disable_input_accessory_view>},
    {"generalAutofillEnabled", read<&W::general_autofill_enabled>},
    {"devtools", read<&W::devtools>},
    {"additionalBrowserArgs", read<&W::additional_browser_args>},
    {"proxyUrl", read<&W::proxy_url>},
    {"backgroundThrottling", read<&W::background_throttling>},
    {"dataDirectory", read<&W::data_directory>},
    {"dataStoreIdentifier", read<&W::data_store_identifier>},
    {"scrollBarStyle", read<&W::scroll_bar_style>},
    {"activityName", read<&W::activity_name>},
    {"createdByActivityName", read<&W::created_by_activity_name>},
    {"requestedBySceneIdentifier", read<&W::requested_by_scene_identifier>},
};

}  // namespace

// The span points into the static table, so it stays valid for the program's lifetime.
std::span<const WindowSettingsKey> window_settings_keys() { return keys; }

}  // namespace weft
