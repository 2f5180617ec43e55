// Assembles the application context the shell is built from.
#pragma once

#include <memory>

#include "weft/assets.h"
#include "weft/context.h"

namespace tessivar {

// Built once at start, on the configuration thread. Returns the complete context or stops the
// program: the built-in data it parses cannot fail.
weft::GeneratedContext build_app_context(std::unique_ptr<weft::AssetAccess> assets);

}  // namespace tessivar
