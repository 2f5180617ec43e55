// The main window's icon, drawn like the bundle icons.
#pragma once

#include "weft/config.h"

namespace tessivar {

// 32 x 32 RGBA, rows from the top, in constant data (not copied).
weft::Icon default_window_icon();

}  // namespace tessivar
