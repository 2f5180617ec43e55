// The watcher thread's view of what it watches: inotify watch descriptors for every folder of the
// watched trees, turned back into paths, and the translation of inotify events into changes.
#pragma once

#include <sys/inotify.h>

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "weft/folder_watcher.h"

namespace weft::linux_services {

class InotifyTree {
 public:
  // `deliver` is called for every notification, on the calling thread.
  InotifyTree(int inotify_fd, FolderChangeHandler deliver);

  // Watches `path` (absolute, without "." parts or trailing "/"): a folder with every folder
  // below it, or a file alone. On failure nothing that this call added stays watched.
  Status add_root(const std::filesystem::path& path, bool is_file);

  void handle(const inotify_event& event);

 private:
  struct WatchedFolder {
    std::filesystem::path path;
    // Every entry counts, and new subfolders join the watch.
    bool whole = false;
    // Otherwise only these names count: the watched files in this folder.
    std::set<std::string> files;
  };
  struct Root {
    std::filesystem::path path;
    bool is_file;
  };

  struct TreeWalk {
    // Announce the entries of every folder that was not watched before as creations: they may
    // have appeared before the folder's watch was in place.
    bool announce_entries = false;
    std::vector<int> added;
    std::set<int> visited;
  };

  // Watches `top` and every folder below it. Subfolders that vanish or cannot be read meanwhile
  // are skipped; any other failure stops the walk.
  std::optional<WatcherError> add_tree(const std::filesystem::path& top, TreeWalk& walk);
  std::optional<WatcherError> add_file(const std::filesystem::path& file, std::set<int>& visited);
  void forget_within(const std::filesystem::path& folder);
  // After lost events: every folder that the trees hold now is watched under its present path,
  // and descriptors that nothing reaches any more are dropped.
  void resynchronise();
  void handle_self_event(const inotify_event& event, const WatchedFolder& folder);
  void announce(ChangeKind kind, std::filesystem::path path);

  int inotify_fd_;
  FolderChangeHandler deliver_;
  std::map<int, WatchedFolder> folders_;
  std::vector<Root> roots_;
};

}  // namespace weft::linux_services
