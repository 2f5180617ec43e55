// What a watcher made of one fetch of the system's change reports, handed on as few notifications
// as keep their meaning: repeats of a change are left out, and changes of one kind share a
// notification wherever that moves no change past another of a related path.
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <unordered_map>
#include <vector>

#include "weft/folder_watcher.h"

namespace weft::detail {

class FolderChangeBatch {
 public:
  // With `one_path_each`, every change is a notification of its own.
  explicit FolderChangeBatch(bool one_path_each = false) : one_path_each_(one_path_each) {}

  // A creation or modification of a path whose latest change in the batch is of the same kind
  // repeats it and is left out: one write reported as content, attribute and close events is one
  // modification.
  void add(ChangeKind kind, std::filesystem::path path);
  // Keeps its place: no change after it joins a notification before it or counts as a repeat of
  // one before it.
  void add(WatcherError error);

  bool empty() const { return notifications_.empty(); }
  // The notifications in the order they are to be delivered; the batch starts again empty.
  std::vector<FolderNotification> take();

 private:
  struct PathMark {
    std::size_t notification;
    ChangeKind kind;
  };
  // The latest notification that holds a change of `path` or of a folder above it.
  std::size_t latest_at_or_above(const std::filesystem::path& path) const;
  void mark(const std::filesystem::path& path, std::size_t notification, ChangeKind kind);
  void forget_changes();

  bool one_path_each_;
  std::vector<FolderNotification> notifications_;
  // The notification that changes of each kind join, while there is one.
  std::map<ChangeKind, std::size_t> open_;
  // By path: its latest change, and the latest notification of a change at or below it.
  std::unordered_map<std::filesystem::path::string_type, PathMark> latest_;
  std::unordered_map<std::filesystem::path::string_type, std::size_t> latest_below_;
};

}  // namespace weft::detail
