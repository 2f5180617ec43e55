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

}  // namespace weft::facilities
