// The application context the shell is built from.
#pragma once

#include <memory>
#include <span>

#include "weft/access.h"
#include "weft/assets.h"
#include "weft/config.h"

namespace weft {

struct GeneratedContext {
  BuiltInConfig config;
  AppPackageInfo package_info;
  Icon default_window_icon;
  AccessTable access_table;
  std::unique_ptr<AssetAccess> assets;
  std::span<const PageScript> page_api_scripts;
};

// The shell's own table of page-API scripts: the core API first, then one per facility namespace.
std::span<const PageScript> builtin_page_api_scripts();

}  // namespace weft
