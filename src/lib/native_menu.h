#pragma once

#include "weft/menu.h"

namespace tessivar {

// What the About item of the Help menu shows.
weft::AboutMetadata about_metadata();

// File, Edit, View and Help with their fixed items, ids and accelerators.
weft::Menu build_native_menu();

}  // namespace tessivar
