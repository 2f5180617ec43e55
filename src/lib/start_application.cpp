#include "start_application.h"

#include <string>

#include "app_assembly.h"

namespace tessivar {

void start_application() {
  weft::Builder builder = assemble_application();
  weft::GeneratedContext context = build_context_on_thread();
  weft::Result<weft::App> app = builder.build(std::move(context));
  if (!app) weft::fatal("Running the application failed: " + app.error().message);
  weft::run_event_loop(std::move(app).value());
}

}  // namespace tessivar
