// The display's monitors and the pointer, in physical pixels, from GDK.
#pragma once

#include <gtk/gtk.h>

#include <vector>

#include "weft/config.h"
#include "weft/result.h"
#include "window_facts.h"

namespace weft::linux_gtk {

detail::MonitorFacts monitor_facts(GdkMonitor* monitor);
std::vector<detail::MonitorFacts> gtk_monitors();
Result<detail::PhysicalPoint> gtk_cursor_position();
// The window's setting, else the desktop's (a dark theme or the wish for one).
Theme current_theme(const WindowSettings& settings);

}  // namespace weft::linux_gtk
