/*
 * Assembles and builds the application on the given platform, then runs its event loop; a build
 * error goes to weft::fatal.
 */
#include "start_application.h"

#include <string>

#include "app_assembly.h"

namespace tessivar {

void start_application(weft::Platform platform) {
  // The services are read here, before the platform is moved into the build below.
  weft::Builder builder = assemble_application(*platform.services);
  weft::GeneratedContext context = build_context_on_thread();
  weft::Result<weft::App> app = builder.build(std::move(context), std::move(platform));
  if (!app) weft::fatal("Running the application failed: " + app.error().message);
  weft::run_event_loop(std::move(app).value());
}

}  // namespace tessivar
