#include "build_app_context.h"

#include "access_table.h"
#include "built_in_config.h"
#include "default_window_icon.h"

namespace tessivar {

weft::GeneratedContext build_app_context(std::unique_ptr<weft::AssetAccess> assets) {
  weft::GeneratedContext context;
  context.config = built_in_config();
  context.assets = std::move(assets);
  context.package_info = app_package_info();
  context.access_table = build_access_table();
  context.default_window_icon = default_window_icon();
  context.page_api_scripts = weft::builtin_page_api_scripts();
  return context;
}

}  // namespace tessivar
