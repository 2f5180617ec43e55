/*
 * Reads the default display's monitors and its pointer from GDK and gives them in physical pixels,
 * each logical value multiplied by the integer scale factor of the monitor it belongs to.
 * gtk_monitors lists the monitors in GDK's index order, using monitor_facts for each.
 * gtk_cursor_position scales the pointer by the factor of the monitor under it.
 */
#include "gtk_monitors.h"

#include <algorithm>

namespace weft::linux_gtk {
namespace {

// Negative widths or heights clamp to zero before scaling, so the unsigned size cannot wrap; e.g.
// a 1280 by -5 rectangle at scale 2 becomes 2560 by 0, its position 2x.
detail::PhysicalRect physical(const GdkRectangle& logical, int scale) {
  return {{logical.x * scale, logical.y * scale},
          {static_cast<std::uint32_t>(std::max(logical.width, 0) * scale),
           static_cast<std::uint32_t>(std::max(logical.height, 0) * scale)}};
}

}  // namespace

detail::MonitorFacts monitor_facts(GdkMonitor* monitor) {
  detail::MonitorFacts facts;
  const int scale = gdk_monitor_get_scale_factor(monitor);
  GdkRectangle area{};
  gdk_monitor_get_geometry(monitor, &area);
  facts.area = physical(area, scale);
  gdk_monitor_get_workarea(monitor, &area);
  facts.work_area = physical(area, scale);
  facts.scale_factor = scale;
  facts.primary = gdk_monitor_is_primary(monitor);
  // A monitor with no model keeps the default name.
  if (const char* model = gdk_monitor_get_model(monitor)) facts.name = model;
  return facts;
}

std::vector<detail::MonitorFacts> gtk_monitors() {
  std::vector<detail::MonitorFacts> monitors;
  GdkDisplay* display = gdk_display_get_default();
  // With no default display the list is empty, not an error.
  if (!display) return monitors;
  const int count = gdk_display_get_n_monitors(display);
  for (int index = 0; index < count; ++index) {
    if (GdkMonitor* monitor = gdk_display_get_monitor(display, index)) monitors.push_back(monitor_facts(monitor));
  }
  // A display that names no primary monitor has its first one as the primary.
  if (!monitors.empty() && std::none_of(monitors.begin(), monitors.end(), [](const auto& m) { return m.primary; })) {
    monitors.front().primary = true;
  }
  return monitors;
}

Result<detail::PhysicalPoint> gtk_cursor_position() {
  GdkDisplay* display = gdk_display_get_default();
  GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  // A missing display, seat or pointer all end here.
  if (!pointer) return make_error("the display has no pointer");
  int x = 0;
  int y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, x, y);
  // The position is logical; with no monitor at that point it is taken as is, e.g. (100, 50) on a
  // scale-2 monitor gives (200, 100).
  const int scale = monitor ? gdk_monitor_get_scale_factor(monitor) : 1;
  return detail::PhysicalPoint{x * scale, y * scale};
}

}  // namespace weft::linux_gtk
