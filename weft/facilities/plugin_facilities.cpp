// The plug-in facilities whose page commands are not built yet: a call answers that the command
// is not found. The others have a file each.
#include "weft/facilities.h"

namespace weft::facilities {

Facility fs() { return Facility{"fs", {}, {}, {}}; }

}  // namespace weft::facilities
