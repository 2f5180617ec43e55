// What a backend reports about its windows, web views, monitors and the pointer, for the page's
// window and web-view facilities. Positions and sizes are in physical (device) pixels: the
// logical size times the scale factor.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "weft/config.h"

namespace weft::detail {

struct PhysicalPoint {
  int x = 0;
  int y = 0;
  bool operator==(const PhysicalPoint&) const = default;
};

struct PhysicalExtent {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const PhysicalExtent&) const = default;
};

struct PhysicalRect {
  PhysicalPoint position;
  PhysicalExtent size;
  bool contains(PhysicalPoint point) const {
    return point.x >= position.x && point.y >= position.y &&
           static_cast<std::int64_t>(point.x) < static_cast<std::int64_t>(position.x) + size.width &&
           static_cast<std::int64_t>(point.y) < static_cast<std::int64_t>(position.y) + size.height;
  }
};

struct MonitorFacts {
  std::string name;  // the connector or model name; may be empty
  PhysicalRect area;
  PhysicalRect work_area;  // without panels and docks
  double scale_factor = 1.0;
  bool primary = false;
};

struct WindowFacts {
  std::string title;
  PhysicalRect inner;  // the content area, on the screen
  PhysicalRect outer;  // with the frame the window manager draws
  double scale_factor = 1.0;
  bool focused = false;
  bool fullscreen = false;
  bool maximized = false;
  bool minimized = false;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool decorated = true;
  bool resizable = true;
  bool visible = false;
  bool enabled = true;
  bool always_on_top = false;
  Theme theme = Theme::light;
  std::optional<MonitorFacts> monitor;  // the one that shows most of it
};

// A change a window reports; the core turns it into the page's window event.
struct WindowEvent {
  enum class Kind { resized, moved, focused, unfocused, scale_changed, theme_changed, close_requested };
  explicit WindowEvent(Kind what) : kind(what) {}
  Kind kind;
  PhysicalExtent size;       // resized, scale_changed
  PhysicalPoint position;    // moved
  double scale_factor = 1.0; // scale_changed
  Theme theme = Theme::light;  // theme_changed
};

}  // namespace weft::detail
