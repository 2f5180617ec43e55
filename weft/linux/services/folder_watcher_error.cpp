/*
 * Turns a watcher error into readable text, rendering its paths through path_to_text_lossy.
 */
#include "inotify_watcher.h"
#include "linux_services.h"
#include "watcher_error_text.h"

namespace weft::linux_services {

std::string describe(const WatcherError& error) { return detail::describe_watcher_error(error, path_to_text_lossy); }

}  // namespace weft::linux_services
