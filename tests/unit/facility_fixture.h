// An application on the headless backend with some of the plug-in facilities and the built-in
// access table, so that every call also passes the real grants and global scopes.
#pragma once

#include <utility>
#include <vector>

#include "access_table.h"
#include "shell_fixture.h"

namespace facility_test {

inline shell_test::Running run_with(std::vector<weft::Facility> facilities, weft::FacilitySettings settings = {}) {
  weft::Builder builder;
  for (weft::Facility& facility : facilities) builder.add_plugin(std::move(facility));
  weft::GeneratedContext context = shell_test::make_context({});
  context.access_table = tessivar::build_access_table();
  context.config.facility_settings = std::move(settings);
  return shell_test::run(builder, std::move(context));
}

}  // namespace facility_test
