#include <cstdlib>

#include "app_core.h"

namespace weft {

void run_event_loop(App app) {
  std::shared_ptr<detail::AppCore> core = app.core_;
  core->backend().run([&core] { core->on_loop_ready(); });
  std::exit(0);
}

}  // namespace weft
