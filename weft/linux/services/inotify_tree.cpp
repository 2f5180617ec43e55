#include "inotify_tree.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#include "os_error.h"

namespace weft::linux_services {
namespace {

namespace fs = std::filesystem;

// Content, attribute and time changes, names coming and going, and the folder's own end. Reads
// and opens are not changes.
constexpr std::uint32_t folder_mask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB |
                                      IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO |
                                      IN_DELETE_SELF | IN_MOVE_SELF | IN_EXCL_UNLINK | IN_ONLYDIR;

WatcherError watch_failure(int code, const fs::path& folder) {
  const std::string kind = code == ENOSPC || code == ENOMEM ? "Watch limit reached" : "I/O error";
  return {kind + ": " + describe_os_error(code), {folder}};
}

// A subfolder that is gone, replaced or closed to us cannot hold changes we could report.
bool skippable(int code) {
  return code == ENOENT || code == ENOTDIR || code == EACCES || code == EPERM || code == ELOOP;
}

bool is_within(const fs::path& path, const fs::path& folder) {
  const std::string& inner = path.native();
  const std::string& outer = folder.native();
  if (inner.compare(0, outer.size(), outer) != 0) return false;
  return inner.size() == outer.size() || outer.back() == '/' || inner[outer.size()] == '/';
}

}  // namespace

InotifyTree::InotifyTree(int inotify_fd, FolderChangeHandler deliver)
    : inotify_fd_(inotify_fd), deliver_(std::move(deliver)) {}

Status InotifyTree::add_root(const fs::path& path, bool is_file) {
  std::optional<WatcherError> failure;
  std::vector<int> added;
  if (is_file) {
    std::set<int> visited;
    failure = add_file(path, visited);
  } else {
    TreeWalk walk;
    failure = add_tree(path, walk);
    added = std::move(walk.added);
  }
  if (failure) {
    for (const int wd : added) {
      inotify_rm_watch(inotify_fd_, wd);
      folders_.erase(wd);
    }
    return make_error("Error in watcher: " + describe(*failure));
  }
  roots_.push_back({path, is_file});
  return {};
}

std::optional<WatcherError> InotifyTree::add_file(const fs::path& file,
                                                  std::set<int>& visited) {
  const fs::path folder = file.parent_path();
  const int wd = inotify_add_watch(inotify_fd_, folder.c_str(), folder_mask);
  if (wd < 0) return watch_failure(errno, folder);
  visited.insert(wd);
  WatchedFolder& watched = folders_[wd];
  watched.path = folder;
  watched.files.insert(file.filename().native());
  return std::nullopt;
}

std::optional<WatcherError> InotifyTree::add_tree(const fs::path& top, TreeWalk& walk) {
  std::vector<fs::path> pending{top};
  while (!pending.empty()) {
    const fs::path folder = std::move(pending.back());
    pending.pop_back();
    // The top may be a link to the folder meant; links below it are not followed.
    const std::uint32_t mask = folder_mask | (folder == top ? 0u : std::uint32_t{IN_DONT_FOLLOW});
    const int wd = inotify_add_watch(inotify_fd_, folder.c_str(), mask);
    if (wd < 0) {
      const int code = errno;
      if (folder != top && skippable(code)) continue;
      return watch_failure(code, folder);
    }
    // The same folder reached twice (a bind mount of a parent) is walked once.
    if (!walk.visited.insert(wd).second) continue;
    const auto [entry, is_new] = folders_.try_emplace(wd);
    if (is_new) walk.added.push_back(wd);
    // A known descriptor under another path is a folder that moved while events were lost.
    entry->second.path = folder;
    entry->second.whole = true;

    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
      if (walk.announce_entries && is_new) announce(ChangeKind::creation, it->path());
      std::error_code type_error;
      if (it->is_directory(type_error) && !it->is_symlink(type_error)) pending.push_back(it->path());
    }
  }
  return std::nullopt;
}

void InotifyTree::forget_within(const fs::path& folder) {
  for (auto it = folders_.begin(); it != folders_.end();) {
    if (is_within(it->second.path, folder)) {
      inotify_rm_watch(inotify_fd_, it->first);
      it = folders_.erase(it);
    } else {
      ++it;
    }
  }
}

void InotifyTree::resynchronise() {
  TreeWalk walk;
  walk.announce_entries = true;
  // Trees first: a file's folder that a tree also holds must be walked as part of that tree.
  for (const bool files : {false, true}) {
    for (const Root& root : roots_) {
      if (root.is_file != files) continue;
      std::optional<WatcherError> failure =
          root.is_file ? add_file(root.path, walk.visited) : add_tree(root.path, walk);
      if (failure) deliver_(std::move(*failure));
    }
  }
  for (auto it = folders_.begin(); it != folders_.end();) {
    if (walk.visited.count(it->first) == 0) {
      inotify_rm_watch(inotify_fd_, it->first);
      it = folders_.erase(it);
    } else {
      ++it;
    }
  }
}

void InotifyTree::handle(const inotify_event& event) {
  if (event.mask & IN_Q_OVERFLOW) {
    deliver_(WatcherError{"Too many changes at once: some were lost", {}});
    resynchronise();
    return;
  }
  const auto found = folders_.find(event.wd);
  if (found == folders_.end()) return;
  if (event.mask & IN_IGNORED) {
    folders_.erase(found);
    return;
  }
  if (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF)) {
    handle_self_event(event, found->second);
    return;
  }
  if (event.len == 0) return;

  const WatchedFolder& folder = found->second;
  const std::string name(event.name, strnlen(event.name, event.len));
  if (!folder.whole && folder.files.count(name) == 0) return;
  const fs::path path = folder.path / name;
  const bool subfolder = (event.mask & IN_ISDIR) && folder.whole;

  // A folder that arrives is announced once it and everything below it is watched, so whoever
  // hears of it can rely on changes inside it being reported.
  if (event.mask & IN_CREATE) {
    if (subfolder) {
      TreeWalk walk;
      walk.announce_entries = true;
      if (std::optional<WatcherError> failure = add_tree(path, walk)) deliver_(std::move(*failure));
    }
    announce(ChangeKind::creation, path);
  } else if (event.mask & IN_DELETE) {
    announce(ChangeKind::removal, path);
  } else if (event.mask & IN_MOVED_FROM) {
    if (subfolder) forget_within(path);
    announce(ChangeKind::rename_from, path);
  } else if (event.mask & IN_MOVED_TO) {
    if (subfolder) {
      // Whatever was watched at this path before was replaced. The folder's entries were there
      // before it arrived, so they are not announced.
      forget_within(path);
      TreeWalk walk;
      if (std::optional<WatcherError> failure = add_tree(path, walk)) deliver_(std::move(*failure));
    }
    announce(ChangeKind::rename_to, path);
  } else if (event.mask & (IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE)) {
    announce(ChangeKind::modification, path);
  }
}

void InotifyTree::handle_self_event(const inotify_event& event, const WatchedFolder& folder) {
  const fs::path gone = folder.path;
  const bool moved = event.mask & IN_MOVE_SELF;
  for (const Root& root : roots_) {
    if ((root.is_file ? root.path.parent_path() : root.path) == gone) {
      deliver_(WatcherError{moved ? "Watched folder was moved away" : "Watched folder was removed",
                            {root.path}});
    }
  }
  // Below a folder that moved, every path we hold is stale. A removed folder's watch ends by
  // itself (IN_IGNORED follows).
  if (moved) forget_within(gone);
}

void InotifyTree::announce(ChangeKind kind, fs::path path) {
  deliver_(FolderChange{kind, {std::move(path)}});
}

}  // namespace weft::linux_services
