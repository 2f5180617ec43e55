// The updater facility's page commands: a release found by "check" is a resource of the asking
// web view, which downloads and installs it by its id.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "weft/app.h"

namespace weft::facilities {

std::vector<std::pair<std::string, FacilityCommand>> updater_page_commands();

}  // namespace weft::facilities
