// A recursive file-system watcher with its own thread.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "weft/result.h"

namespace weft {

enum class ChangeKind { creation, removal, modification, rename_from, rename_to, other };

struct FolderChange {
  ChangeKind kind;
  std::vector<std::filesystem::path> paths;
};
struct WatcherError {
  std::string message;
  std::vector<std::filesystem::path> paths;
};
// One notification: an error of the watcher or a change.
using FolderNotification = std::variant<WatcherError, FolderChange>;
// Called on the watcher's own thread, never concurrently with itself.
using FolderChangeHandler = std::function<void(const FolderNotification&)>;

class FolderWatcher {
 public:
  static Result<FolderWatcher> create(FolderChangeHandler handler);
  FolderWatcher(FolderWatcher&&) noexcept;
  FolderWatcher& operator=(FolderWatcher&&) noexcept;
  // Dropping the watcher queues a stop for its thread and wakes it; it does not wait.
  ~FolderWatcher();

  // Returns once the thread watches the folder and every folder below it (or, for a file, that
  // file alone).
  Status watch(const std::filesystem::path& path);

 private:
  struct Impl;
  explicit FolderWatcher(std::shared_ptr<Impl> impl);
  std::shared_ptr<Impl> impl_;
};

}  // namespace weft
