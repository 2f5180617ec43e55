// The facilities a page may use. The shell's own ("path", "event", "window", "webview", "app",
// "resources", "image", "menu") are installed by every build, first; the plug-in facilities are
// registered by the application with Builder::add_plugin.
#pragma once

#include <vector>

#include "weft/app.h"

namespace weft::facilities {

// The shell's own facilities in the order they are installed and initialised.
std::vector<Facility> core_facilities();

Facility shell();
Facility opener();
Facility fs();
Facility os();
Facility process();
Facility updater();
Facility dialog();
Facility notification();
Facility deep_link();

}  // namespace weft::facilities
