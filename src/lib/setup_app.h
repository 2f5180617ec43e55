#pragma once

#include "weft/app.h"

namespace tessivar {

// The application's setup step: installs the native menu, connects the menu and deep-link
// handlers and starts the update check in the background. A failing step ends it with its error.
weft::Status setup_app(const weft::AppHandle& app);

}  // namespace tessivar
