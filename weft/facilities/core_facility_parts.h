// The shell's own facilities that have page commands.
#pragma once

#include "weft/app.h"

namespace weft::facilities {

// "plugin:path|resolve_directory", "resolve", "normalize", "join", "dirname", "extname",
// "basename", "is_absolute".
Facility path_facility();
// "plugin:event|listen", "unlisten", "emit", "emit_to".
Facility event_facility();
// "plugin:app|version", "name", "weft_version", "identifier".
Facility app_facility();
// "plugin:resources|close": closes a resource the calling web view holds.
Facility resources_facility();
// Window facts, monitors, the cursor and the window list.
Facility window_facility();
// The web views, their place and size, the inspector.
Facility webview_facility();
// Images as the page's resources: made from RGBA, decoded from bytes or a file in the fs scope.
Facility image_facility();
// Menus the page builds, shown as window, application or context menus; chosen items reach it.
Facility menu_facility();
// Tray icons the page makes, with their menus; clicks reach it.
Facility tray_facility();

}  // namespace weft::facilities
