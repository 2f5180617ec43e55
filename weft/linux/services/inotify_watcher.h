// The Linux folder watcher: inotify on every folder of the watched trees, read on its own thread.
#pragma once

#include <string>

#include "weft/folder_watcher.h"

namespace weft::linux_services {

Result<FolderWatcher> create_inotify_watcher(FolderChangeHandler handler);

// The message, then, when the error names paths, " about " and their list: `... about ["/x"]`.
std::string describe(const WatcherError& error);

}  // namespace weft::linux_services
