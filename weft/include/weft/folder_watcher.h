// A recursive file-system watcher with its own thread; PlatformServices makes one.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "weft/result.h"

namespace weft {

// What happened to one path. Content, attribute and time changes are all modifications; a rename
// within the watch reports the old name (rename_from) and the new name (rename_to) separately,
// while a move out of the watch is a removal and a move into it a creation.
enum class ChangeKind { creation, removal, modification, rename_from, rename_to };

struct FolderChange {
  ChangeKind kind;
  // The watched folder joined with the name the system reported; one path per change.
  std::vector<std::filesystem::path> paths;
};
struct WatcherError {
  std::string message;
  std::vector<std::filesystem::path> paths;
};
// One notification: an error of the watcher (a lost batch of changes, a folder that could not be
// added to the watch) or a change.
using FolderNotification = std::variant<WatcherError, FolderChange>;
// Called on the watcher's own thread, never concurrently with itself. It must not call watch() of
// its own watcher, which waits for that thread.
using FolderChangeHandler = std::function<void(const FolderNotification&)>;

class FolderWatcher {
 public:
  // The platform's watcher behind the handle.
  class Watch {
   public:
    virtual ~Watch() = default;
    virtual Status watch(const std::filesystem::path& path) = 0;
  };

  explicit FolderWatcher(std::unique_ptr<Watch> watch) : watch_(std::move(watch)) {}
  FolderWatcher(FolderWatcher&&) noexcept = default;
  FolderWatcher& operator=(FolderWatcher&&) noexcept = default;
  // Dropping the watcher ends its watch: no change is delivered afterwards. A delivery already
  // under way is waited for (not when dropped from inside the handler, on the watcher's own
  // thread); whether the thread itself is joined is the platform's choice.
  ~FolderWatcher() = default;

  // Returns once the thread watches the folder and every folder below it, including folders that
  // are created or moved in later (or, for a file, that file's entry alone). Folders past the
  // system's watch limit are left out and reported to the handler as an error. A relative path,
  // the empty one included, names a folder below the current working directory; reported paths
  // are absolute.
  Status watch(const std::filesystem::path& path) { return watch_->watch(path); }

 private:
  std::unique_ptr<Watch> watch_;
};

}  // namespace weft
