#include "inotify_tree.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>
#include <utility>

#include "inotify_watcher.h"
#include "os_error.h"
#include "watcher_error_text.h"

namespace weft::linux_services {
namespace {

namespace fs = std::filesystem;

// Content, attribute and time changes, names coming and going, and the folder's own end. Reads
// and opens are not changes.
constexpr std::uint32_t folder_mask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB |
                                      IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO |
                                      IN_DELETE_SELF | IN_MOVE_SELF | IN_EXCL_UNLINK | IN_ONLYDIR;

// Says which limit it is and how to raise it: the default is low enough for a large photo
// library to reach it.
std::string watch_limit_message() {
  long long limit = 0;
  std::ifstream setting("/proc/sys/fs/inotify/max_user_watches");
  const bool known = static_cast<bool>(setting >> limit);
  return "inotify watch limit reached (fs.inotify.max_user_watches = " +
         (known ? std::to_string(limit) : std::string("unknown")) +
         "); raise it with sysctl fs.inotify.max_user_watches=<more>";
}

WatcherError watch_failure(int code, const fs::path& folder) {
  if (code == ENOSPC) return {watch_limit_message(), {folder}};
  return {"I/O error: " + describe_os_error(code).message, {folder}};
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

InotifyTree::InotifyTree(int inotify_fd, FolderChangeHandler deliver, AddWatch add_watch)
    : inotify_fd_(inotify_fd), deliver_(std::move(deliver)), add_watch_(std::move(add_watch)) {}

Status InotifyTree::add_root(const fs::path& path, bool is_file) {
  std::optional<WatcherError> failure;
  TreeWalk walk;
  if (is_file) {
    failure = add_file(path, walk.visited);
  } else {
    failure = add_tree(path, walk);
  }
  if (failure) {
    for (const int wd : walk.added) {
      inotify_rm_watch(inotify_fd_, wd);
      folders_.erase(wd);
    }
    return make_error("Error in watcher: " + describe(*failure));
  }
  report_over_limit(walk);
  roots_.push_back({path, is_file});
  end_of_read();
  return {};
}

std::optional<WatcherError> InotifyTree::add_file(const fs::path& file,
                                                  std::set<int>& visited) {
  const fs::path folder = file.parent_path();
  const int wd = add_watch_(inotify_fd_, folder.c_str(), folder_mask);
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
    const int wd = add_watch_(inotify_fd_, folder.c_str(), mask);
    if (wd < 0) {
      const int code = errno;
      if (folder != top && skippable(code)) continue;
      if (folder != top && code == ENOSPC) {
        walk.over_limit.push_back(folder);
        continue;
      }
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
      if (walk.announce_entries && is_new) {
        walked_.insert(it->path().native());
        announce(ChangeKind::creation, it->path());
      }
      std::error_code type_error;
      if (it->is_directory(type_error) && !it->is_symlink(type_error)) pending.push_back(it->path());
    }
  }
  return std::nullopt;
}

void InotifyTree::watch_joined_tree(const fs::path& top, bool announce_entries) {
  TreeWalk walk;
  walk.announce_entries = announce_entries;
  if (std::optional<WatcherError> failure = add_tree(top, walk)) report(std::move(*failure));
  report_over_limit(walk);
}

void InotifyTree::report_over_limit(const TreeWalk& walk) {
  if (!walk.over_limit.empty()) report(WatcherError{watch_limit_message(), walk.over_limit});
}

void InotifyTree::forget_within(const fs::path& folder) {
  std::erase_if(unclosed_writes_, [&](const auto& write) { return is_within(fs::path(write.first), folder); });
  for (auto it = folders_.begin(); it != folders_.end();) {
    if (is_within(it->second.path, folder)) {
      inotify_rm_watch(inotify_fd_, it->first);
      it = folders_.erase(it);
    } else {
      ++it;
    }
  }
}

void InotifyTree::move_watches(const fs::path& from, const fs::path& to) {
  for (auto& [wd, folder] : folders_) {
    if (is_within(folder.path, from)) {
      folder.path = to.native() + folder.path.native().substr(from.native().size());
    }
  }
}

void InotifyTree::resynchronise() {
  // Their close may have been lost.
  announce_writes_quiet_since(Clock::time_point::max());
  TreeWalk walk;
  walk.announce_entries = true;
  // Trees first: a file's folder that a tree also holds must be walked as part of that tree.
  for (const bool files : {false, true}) {
    for (const Root& root : roots_) {
      if (root.is_file != files) continue;
      std::optional<WatcherError> failure =
          root.is_file ? add_file(root.path, walk.visited) : add_tree(root.path, walk);
      if (failure) report(std::move(*failure));
    }
  }
  report_over_limit(walk);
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
  if (pending_move_) {
    const MoveStart move = *std::exchange(pending_move_, std::nullopt);
    const std::optional<Entry> to = entry_of(event);
    if (to && (event.mask & IN_MOVED_TO) && event.cookie == move.cookie) {
      renamed(move.from, *to);
      return;
    }
    moved_out(move.from);
  }
  if (const std::optional<Entry> entry = entry_of(event)) {
    handle_entry_event(event, *entry);
  } else {
    handle_watch_event(event);
  }
}

std::optional<InotifyTree::Clock::time_point> InotifyTree::unclosed_write_due() const {
  std::optional<Clock::time_point> due;
  for (const auto& [path, written] : unclosed_writes_) {
    if (!due || written + unclosed_write_quiet < *due) due = written + unclosed_write_quiet;
  }
  return due;
}

void InotifyTree::announce_unclosed_writes(Clock::time_point now) {
  announce_writes_quiet_since(now);
  end_of_read();
}

void InotifyTree::announce_writes_quiet_since(Clock::time_point now) {
  for (auto it = unclosed_writes_.begin(); it != unclosed_writes_.end();) {
    if (it->second + unclosed_write_quiet <= now) {
      announce(ChangeKind::modification, fs::path(it->first));
      it = unclosed_writes_.erase(it);
    } else {
      ++it;
    }
  }
}

void InotifyTree::end_of_read() {
  for (const FolderNotification& notification : batch_.take()) deliver_(notification);
}

void InotifyTree::end_of_events() {
  if (pending_move_) moved_out(std::exchange(pending_move_, std::nullopt)->from);
  walked_.clear();
  end_of_read();
}

std::optional<InotifyTree::Entry> InotifyTree::entry_of(const inotify_event& event) const {
  if (event.len == 0 || (event.mask & IN_Q_OVERFLOW)) return std::nullopt;
  const auto found = folders_.find(event.wd);
  if (found == folders_.end()) return std::nullopt;
  const WatchedFolder& folder = found->second;
  const std::string name(event.name, strnlen(event.name, event.len));
  if (!folder.whole && folder.files.count(name) == 0) return std::nullopt;
  return Entry{folder.path / name, (event.mask & IN_ISDIR) && folder.whole};
}

// The events of a name that comes or goes, rather than of what it names.
constexpr std::uint32_t name_events = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;

bool InotifyTree::walked_already(const inotify_event& event, const Entry& entry) {
  if (!(event.mask & name_events)) return false;
  const bool walked = walked_.erase(entry.path.native()) > 0;
  return walked && (event.mask & (IN_CREATE | IN_MOVED_TO));
}

void InotifyTree::handle_entry_event(const inotify_event& event, const Entry& entry) {
  // Announced, and for a folder watched with what it holds, by the walk that saw it first.
  if (walked_already(event, entry)) return;
  // A name that goes or comes ends what was written under it: a file moved away or removed while
  // open is no longer at that path.
  if (event.mask & name_events) unclosed_writes_.erase(entry.path.native());
  // A folder that arrives is announced once it and everything below it is watched, so whoever
  // hears of it can rely on changes inside it being reported.
  if (event.mask & IN_CREATE) {
    if (entry.subfolder) watch_joined_tree(entry.path, true);
    announce(ChangeKind::creation, entry.path);
  } else if (event.mask & IN_DELETE) {
    announce(ChangeKind::removal, entry.path);
  } else if (event.mask & IN_MOVED_FROM) {
    pending_move_ = MoveStart{event.cookie, entry};
  } else if (event.mask & IN_MOVED_TO) {
    moved_in(entry);
  } else if (event.mask & IN_CLOSE_WRITE) {
    unclosed_writes_.erase(entry.path.native());
    announce(ChangeKind::modification, entry.path);
  } else if (event.mask & (IN_MODIFY | IN_ATTRIB)) {
    // Attributes that change while a write is under way (times or modes its writer sets, bits
    // the write clears) are part of that write, announced when it ends.
    const auto write = unclosed_writes_.find(entry.path.native());
    if (event.mask & IN_MODIFY) {
      unclosed_writes_.insert_or_assign(entry.path.native(), Clock::now());
    } else if (write != unclosed_writes_.end()) {
      write->second = Clock::now();
    } else {
      announce(ChangeKind::modification, entry.path);
    }
  }
}

void InotifyTree::handle_watch_event(const inotify_event& event) {
  if (event.mask & IN_Q_OVERFLOW) {
    report(WatcherError{detail::changes_lost_message, {}});
    resynchronise();
    return;
  }
  const auto found = folders_.find(event.wd);
  if (found == folders_.end()) return;
  if (event.mask & IN_IGNORED) {
    folders_.erase(found);
  } else if (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF)) {
    handle_self_event(event, found->second);
  }
}

void InotifyTree::renamed(const Entry& from, const Entry& to) {
  if (from.subfolder && to.subfolder) {
    // An empty folder that the move replaced goes; the moved folder's watches stay in place.
    forget_within(to.path);
    move_watches(from.path, to.path);
  } else if (from.subfolder) {
    forget_within(from.path);
  } else if (to.subfolder) {
    watch_joined_tree(to.path, false);
  }
  announce(ChangeKind::rename_from, from.path);
  announce(ChangeKind::rename_to, to.path);
}

void InotifyTree::moved_out(const Entry& from) {
  if (from.subfolder) forget_within(from.path);
  announce(ChangeKind::removal, from.path);
}

void InotifyTree::moved_in(const Entry& to) {
  // Whatever was watched at this path before was replaced. What the folder holds is new to the
  // trees, as with a folder created in them.
  if (to.subfolder) {
    forget_within(to.path);
    watch_joined_tree(to.path, true);
  }
  announce(ChangeKind::creation, to.path);
}

void InotifyTree::handle_self_event(const inotify_event& event, const WatchedFolder& folder) {
  const fs::path gone = folder.path;
  const bool moved = event.mask & IN_MOVE_SELF;
  bool of_a_root = false;
  for (const Root& root : roots_) {
    if ((root.is_file ? root.path.parent_path() : root.path) == gone) {
      report(WatcherError{moved ? detail::watched_folder_moved_message : detail::watched_folder_removed_message,
                          {root.path}});
      of_a_root = true;
    }
  }
  // Below a root that moved, every path we hold is stale. A folder within a tree that moved was
  // dealt with by its parent's move events. A removed folder's watch ends by itself (IN_IGNORED
  // follows).
  if (moved && of_a_root) forget_within(gone);
}

void InotifyTree::announce(ChangeKind kind, fs::path path) { batch_.add(kind, std::move(path)); }

void InotifyTree::report(WatcherError error) { batch_.add(std::move(error)); }

}  // namespace weft::linux_services
