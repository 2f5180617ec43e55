#pragma once

#include <mutex>
#include <optional>

#include "weft/folder_watcher.h"

namespace tessivar {

// The running backup-folder watch, if any. Only the start and stop commands take the mutex, and
// only to exchange the stored watcher.
struct BackupState {
  std::mutex mutex;
  std::optional<weft::FolderWatcher> watcher;
};

}  // namespace tessivar
