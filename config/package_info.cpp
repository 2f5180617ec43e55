#include "built_in_config.h"

namespace tessivar {

weft::AppPackageInfo app_package_info() {
  return weft::AppPackageInfo{
      .name = product_name,
      .version = weft::parse_semver(product_version).unwrap(),
      .authors = package_authors,
      .description = package_description,
      .package_name = package_name,
  };
}

}  // namespace tessivar
