#include <cstdio>
#include <cstdlib>

#include "app_core.h"

namespace weft {

// The loop ends; the application is torn down here, on the main thread, before the process
// ends, so no thread of its own is left running while static objects are destroyed.
void run_event_loop(App app) {
  std::shared_ptr<detail::AppCore> core = std::move(app.core_);
  core->run();
  const detail::StopRequest stop = core->stop_request();
  const bool drained = core->tear_down();
  if (stop.restart) {
    if (Status started = core->start_again(); !started) fatal("unable to restart the application: " + started.error().message);
  }
  if (!drained) {
    // A background task is still running; ending without the static destructors keeps it from
    // meeting destroyed objects.
    std::fflush(nullptr);
    std::_Exit(stop.exit_code);
  }
  core.reset();
  std::exit(stop.exit_code);
}

}  // namespace weft
