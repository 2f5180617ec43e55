// The watcher thread's view of what it watches: inotify watch descriptors for every folder of the
// watched trees, turned back into paths, and the translation of inotify events into changes.
#pragma once

#include <sys/inotify.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "folder_change_batch.h"
#include "weft/folder_watcher.h"

namespace weft::linux_services {

// Adds or updates one watch as inotify_add_watch does: the descriptor, or -1 with errno set.
using AddWatch = std::function<int(int inotify_fd, const char* path, std::uint32_t mask)>;

class InotifyTree {
 public:
  using Clock = std::chrono::steady_clock;
  // A write that is not closed (a truncation, a file kept open) is announced once nothing more
  // has been written to it for this long.
  static constexpr Clock::duration unclosed_write_quiet = std::chrono::milliseconds(50);

  // `deliver` is called for every notification, on the calling thread, once the events that made
  // it have been handled. `add_watch` lets a test stand in for a system whose watch limit is lower.
  InotifyTree(int inotify_fd, FolderChangeHandler deliver, AddWatch add_watch = ::inotify_add_watch);

  // Watches `path` (absolute, without "." parts or trailing "/"): a folder with every folder
  // below it, or a file alone. On failure nothing that this call added stays watched. Subfolders
  // beyond the watch limit are left out and reported as an error; the rest is watched.
  Status add_root(const std::filesystem::path& path, bool is_file);

  // Events in the order the system queued them. The two halves of a move are queued one right
  // after the other, so a moved-from waits for the very next event alone: when that is its
  // moved-to, the move stayed within what is watched and is a rename; when it is any other event,
  // or end_of_events() comes first, the other half is outside and the move is a removal. A
  // moved-to without its moved-from is a creation.
  void handle(const inotify_event& event);
  // The events of one read have been handled: what they made is delivered, with one write's
  // repeated reports as one change and changes of a kind together.
  void end_of_read();
  // Every event queued so far has been handled. A read that fills its buffer may split a move's
  // halves, so this is called once the queue is found empty, not at the end of each read.
  void end_of_events();
  // When the earliest write that has not been closed is due to be announced, if there is one.
  std::optional<Clock::time_point> unclosed_write_due() const;
  // Announces, and delivers, the writes not closed that have been quiet since `now` minus the
  // quiet time.
  void announce_unclosed_writes(Clock::time_point now);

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
    // Subfolders refused for the watch limit; nothing below them is watched either.
    std::vector<std::filesystem::path> over_limit;
  };
  // An entry that an event is about, when the watch counts it.
  struct Entry {
    std::filesystem::path path;
    // A folder of a tree: its own subfolders are watched too.
    bool subfolder;
  };
  // A moved-from waiting for its moved-to.
  struct MoveStart {
    std::uint32_t cookie;
    Entry from;
  };

  // Watches `top` and every folder below it. Subfolders that vanish or cannot be read meanwhile
  // are skipped, those over the watch limit are noted in the walk; any other failure stops it.
  std::optional<WatcherError> add_tree(const std::filesystem::path& top, TreeWalk& walk);
  std::optional<WatcherError> add_file(const std::filesystem::path& file, std::set<int>& visited);
  // A folder that joined a tree; what cannot be watched of it is reported.
  void watch_joined_tree(const std::filesystem::path& top, bool announce_entries);
  void report_over_limit(const TreeWalk& walk);
  void forget_within(const std::filesystem::path& folder);
  // The watches of a folder that was renamed within the trees follow it to its new path.
  void move_watches(const std::filesystem::path& from, const std::filesystem::path& to);
  // After lost events: every folder that the trees hold now is watched under its present path,
  // and descriptors that nothing reaches any more are dropped.
  void resynchronise();
  std::optional<Entry> entry_of(const inotify_event& event) const;
  void handle_entry_event(const inotify_event& event, const Entry& entry);
  void handle_watch_event(const inotify_event& event);
  void handle_self_event(const inotify_event& event, const WatchedFolder& folder);
  void renamed(const Entry& from, const Entry& to);
  void moved_out(const Entry& from);
  void moved_in(const Entry& to);
  void announce(ChangeKind kind, std::filesystem::path path);
  void report(WatcherError error);
  void announce_writes_quiet_since(Clock::time_point now);
  // The event about an entry that a walk announced already, when it is that entry's arrival.
  bool walked_already(const inotify_event& event, const Entry& entry);

  int inotify_fd_;
  FolderChangeHandler deliver_;
  AddWatch add_watch_;
  std::map<int, WatchedFolder> folders_;
  std::vector<Root> roots_;
  std::optional<MoveStart> pending_move_;
  detail::FolderChangeBatch batch_;
  // Entries that a walk of a newly watched folder announced since the queue was last found empty.
  // The system may still report their arrival, queued before the walk saw them; once the queue
  // has been empty, any such report has been read.
  std::unordered_set<std::string> walked_;
  // Files written and not closed since, by path: when they were last written. A write is
  // announced once, when its file is closed, however many reads its reports spread over.
  std::unordered_map<std::string, Clock::time_point> unclosed_writes_;
};

}  // namespace weft::linux_services
