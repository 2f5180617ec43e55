#include <array>
#include <atomic>
#include <deque>
#include <future>
#include <list>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

#include "folder_change_batch.h"
#include "watcher_error_text.h"
#include "windows_services.h"

namespace weft::windows_services {
namespace {

namespace fs = std::filesystem;

// Names, attributes, size, times (but the last access) and security settings, as a user would
// count changes; reads are none.
constexpr DWORD change_filter = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                                FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_SIZE |
                                FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_CREATION |
                                FILE_NOTIFY_CHANGE_SECURITY;
// What one fetch can hold; more changes between two fetches overflow and are reported as lost.
constexpr std::size_t fetch_buffer_size = 16 * 1024;
// WaitForMultipleObjects waits for at most 64 handles, one of them the wake-up event.
constexpr std::size_t most_roots = MAXIMUM_WAIT_OBJECTS - 1;
// A removed folder is not always told through its own handle, so the thread looks at its watched
// folders when nothing else happens for this long.
constexpr DWORD presence_check_ms = 1000;

std::string path_text(const fs::path& path) { return narrow_lossy(path.native()); }

std::string describe(const WatcherError& error) { return detail::describe_watcher_error(error, path_text); }

Error watcher_error(const WatcherError& error) { return make_error("Error in watcher: " + describe(error)); }

bool same_name(std::wstring_view a, std::wstring_view b) {
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

bool is_folder(const fs::path& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
         !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Absolute, without trailing separators; Windows itself resolves "." and ".." by the text.
Result<fs::path> absolute_watch_path(const fs::path& path) {
  std::error_code error;
  fs::path absolute = path.empty() ? fs::current_path(error) : fs::absolute(path, error);
  if (error) return describe_os_error(static_cast<DWORD>(error.value()));
  absolute = absolute.lexically_normal();
  if (absolute.has_relative_path() && !absolute.has_filename()) absolute = absolute.parent_path();
  return absolute;
}

struct WatchRequest {
  fs::path path;
  bool is_file;
  std::promise<Status> reply;
};

// One watched folder (or the folder of one watched file) with its pending fetch.
struct DirectoryWatch {
  DirectoryWatch(fs::path folder, std::optional<std::wstring> file) : folder(std::move(folder)), file(std::move(file)) {}
  DirectoryWatch(const DirectoryWatch&) = delete;
  DirectoryWatch& operator=(const DirectoryWatch&) = delete;
  ~DirectoryWatch() {
    if (handle != INVALID_HANDLE_VALUE) {
      // The system writes into the buffer until the cancelled fetch has completed.
      if (fetching && CancelIoEx(handle, &overlapped)) {
        DWORD ignored = 0;
        GetOverlappedResult(handle, &overlapped, &ignored, TRUE);
      }
      CloseHandle(handle);
    }
    if (overlapped.hEvent != nullptr) CloseHandle(overlapped.hEvent);
  }

  fs::path path() const { return file ? folder / *file : folder; }

  const fs::path folder;
  // Set when the watch is of this one file in `folder`.
  const std::optional<std::wstring> file;
  HANDLE handle = INVALID_HANDLE_VALUE;
  OVERLAPPED overlapped{};
  bool fetching = false;
  alignas(DWORD) std::array<std::byte, fetch_buffer_size> buffer{};
  // The folders of the tree as last seen, relative to `folder`: a folder that joins the tree is
  // walked once, and after lost changes the walk finds the folders that came meanwhile.
  std::set<std::wstring> known_folders;
};

// Shared by the handle and the thread, so a dropped handle never leaves the thread with freed
// state.
struct WatcherThread {
  explicit WatcherThread(FolderChangeHandler handler) : handler(std::move(handler)) {}
  WatcherThread(const WatcherThread&) = delete;
  WatcherThread& operator=(const WatcherThread&) = delete;
  ~WatcherThread() {
    if (wake_event != nullptr) CloseHandle(wake_event);
  }

  static void run(std::shared_ptr<WatcherThread> self);
  // Answers true when the thread should stop.
  bool serve_requests();
  Status add_root(const fs::path& path, bool is_file);
  bool start_fetch(DirectoryWatch& watch);
  // Answers false, and says so, when the watched folder has gone.
  bool still_in_place(const DirectoryWatch& watch);
  // Answers false when the watch has ended.
  bool handle_fetch(DirectoryWatch& watch);
  void handle_change(DirectoryWatch& watch, DWORD action, std::wstring_view name);
  void join_tree(DirectoryWatch& watch, const std::wstring& relative, bool announce);
  void catch_up(DirectoryWatch& watch);
  void forget_folders_within(DirectoryWatch& watch, const std::wstring& relative);
  void deliver(const FolderNotification& notification);
  // Changes of one fetch wait in `batch` until the fetch has been read through.
  void announce(ChangeKind kind, fs::path path) { batch.add(kind, std::move(path)); }
  void deliver_batch();

  HANDLE wake_event = nullptr;
  const FolderChangeHandler handler;
  std::atomic<bool> stop_requested{false};
  // Held while the handler runs: once the handle's end has taken it, nothing more is delivered.
  std::mutex delivering;
  std::thread::id thread_id;

  std::mutex mutex;
  // Both guarded by `mutex`.
  std::deque<WatchRequest> requests;
  bool accepting = true;

  // The thread's own.
  std::list<DirectoryWatch> watches;
  // One path a notification, as the system reports them; one write's repeated reports are one.
  detail::FolderChangeBatch batch{true};
};

void WatcherThread::deliver(const FolderNotification& notification) {
  std::lock_guard lock(delivering);
  if (!stop_requested) handler(notification);
}

void WatcherThread::deliver_batch() {
  for (const FolderNotification& notification : batch.take()) deliver(notification);
}

void WatcherThread::run(std::shared_ptr<WatcherThread> self) {
  bool stop = false;
  while (!stop) {
    std::vector<HANDLE> events{self->wake_event};
    for (const DirectoryWatch& watch : self->watches) events.push_back(watch.overlapped.hEvent);
    const DWORD woken =
        WaitForMultipleObjects(static_cast<DWORD>(events.size()), events.data(), FALSE, presence_check_ms);
    if (woken == WAIT_TIMEOUT) {
      self->watches.remove_if([&](const DirectoryWatch& watch) { return !self->still_in_place(watch); });
      continue;
    }
    if (woken == WAIT_FAILED) {
      self->deliver(WatcherError{"Watcher stopped: " + last_os_error().message, {}});
      break;
    }
    // Requests first: a stop should end the thread before it delivers more.
    if (woken == WAIT_OBJECT_0) {
      stop = self->serve_requests();
      continue;
    }
    auto watch = std::next(self->watches.begin(), static_cast<std::ptrdiff_t>(woken - WAIT_OBJECT_0 - 1));
    if (!self->handle_fetch(*watch)) self->watches.erase(watch);
    stop = self->stop_requested;
  }
  self->watches.clear();
  // Requests that arrive from now on are refused; those still queued are dropped unanswered,
  // which their callers see as a broken reply.
  std::lock_guard lock(self->mutex);
  self->accepting = false;
  self->requests.clear();
}

bool WatcherThread::serve_requests() {
  for (;;) {
    if (stop_requested) return true;
    std::unique_lock lock(mutex);
    if (requests.empty()) return false;
    WatchRequest request = std::move(requests.front());
    requests.pop_front();
    lock.unlock();
    request.reply.set_value(add_root(request.path, request.is_file));
  }
}

Status WatcherThread::add_root(const fs::path& path, bool is_file) {
  if (watches.size() >= most_roots) {
    return watcher_error({"too many folders watched at once by one watcher", {path}});
  }
  const fs::path folder = is_file ? path.parent_path() : path;
  DirectoryWatch& watch = watches.emplace_back(
      folder, is_file ? std::optional<std::wstring>(path.filename().native()) : std::nullopt);
  watch.handle = CreateFileW(folder.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
  watch.overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (watch.handle == INVALID_HANDLE_VALUE || watch.overlapped.hEvent == nullptr || !start_fetch(watch)) {
    const Error failure = watcher_error({"I/O error: " + last_os_error().message, {folder}});
    watches.pop_back();
    return failure;
  }
  // The fetch runs before the walk, so nothing that changes meanwhile goes unseen.
  if (!is_file) join_tree(watch, L"", false);
  return {};
}

bool WatcherThread::start_fetch(DirectoryWatch& watch) {
  ResetEvent(watch.overlapped.hEvent);
  watch.fetching = ReadDirectoryChangesW(watch.handle, watch.buffer.data(), static_cast<DWORD>(watch.buffer.size()),
                                         !watch.file.has_value(), change_filter, nullptr, &watch.overlapped, nullptr);
  return watch.fetching;
}

// The folder's handle follows it when it moves, so a folder that is no longer at its path is gone
// from the watch.
bool WatcherThread::still_in_place(const DirectoryWatch& watch) {
  // Our own handle keeps a removed folder's name until it is closed; the removal shows as a
  // pending delete.
  FILE_STANDARD_INFO standard{};
  const bool removing =
      GetFileInformationByHandleEx(watch.handle, FileStandardInfo, &standard, sizeof standard) && standard.DeletePending;
  const DWORD attributes = GetFileAttributesW(watch.folder.c_str());
  if (!removing && attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return true;
  if (removing) {
    deliver(WatcherError{detail::watched_folder_removed_message, {watch.path()}});
    return false;
  }
  wchar_t final_path[8];
  const bool moved = GetFinalPathNameByHandleW(watch.handle, final_path, 8, FILE_NAME_NORMALIZED) > 0;
  deliver(WatcherError{moved ? detail::watched_folder_moved_message : detail::watched_folder_removed_message,
                       {watch.path()}});
  return false;
}

bool WatcherThread::handle_fetch(DirectoryWatch& watch) {
  DWORD length = 0;
  const bool fetched = GetOverlappedResult(watch.handle, &watch.overlapped, &length, FALSE);
  const DWORD failure = fetched ? ERROR_SUCCESS : GetLastError();
  watch.fetching = false;
  if (!still_in_place(watch)) return false;
  if (fetched && length > 0) {
    for (std::size_t at = 0;;) {
      const auto* entry = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(watch.buffer.data() + at);
      handle_change(watch, entry->Action, std::wstring_view(entry->FileName, entry->FileNameLength / sizeof(wchar_t)));
      if (entry->NextEntryOffset == 0) break;
      at += entry->NextEntryOffset;
    }
    deliver_batch();
  } else if (fetched || failure == ERROR_NOTIFY_ENUM_DIR) {
    // An empty answer: more changed than the buffer holds, and the system kept none of it.
    deliver(WatcherError{detail::changes_lost_message, {}});
    catch_up(watch);
    deliver_batch();
  } else {
    deliver(WatcherError{"I/O error: " + describe_os_error(failure).message, {watch.path()}});
    return false;
  }
  if (start_fetch(watch)) return true;
  deliver(WatcherError{"I/O error: " + last_os_error().message, {watch.path()}});
  return false;
}

void WatcherThread::handle_change(DirectoryWatch& watch, DWORD action, std::wstring_view name) {
  const std::wstring relative(name);
  const fs::path path = watch.folder / relative;
  if (watch.file) {
    // A file watched alone: a new name leaves the watch, a file given its name joins it.
    if (!same_name(name, *watch.file)) return;
    switch (action) {
      case FILE_ACTION_ADDED:
      case FILE_ACTION_RENAMED_NEW_NAME: return announce(ChangeKind::creation, path);
      case FILE_ACTION_REMOVED:
      case FILE_ACTION_RENAMED_OLD_NAME: return announce(ChangeKind::removal, path);
      case FILE_ACTION_MODIFIED: return announce(ChangeKind::modification, path);
      default: return;
    }
  }
  switch (action) {
    case FILE_ACTION_ADDED:
      announce(ChangeKind::creation, path);
      // A folder moved in brings what it holds, which the system reports no change for.
      if (is_folder(path) && !watch.known_folders.count(relative)) join_tree(watch, relative, true);
      return;
    case FILE_ACTION_REMOVED:
      forget_folders_within(watch, relative);
      return announce(ChangeKind::removal, path);
    case FILE_ACTION_MODIFIED: return announce(ChangeKind::modification, path);
    case FILE_ACTION_RENAMED_OLD_NAME:
      forget_folders_within(watch, relative);
      return announce(ChangeKind::rename_from, path);
    case FILE_ACTION_RENAMED_NEW_NAME:
      if (is_folder(path)) join_tree(watch, relative, false);
      return announce(ChangeKind::rename_to, path);
    default: return;
  }
}

// Notes `relative` and every folder below it; with `announce`, what each newly seen folder holds
// is announced as new.
void WatcherThread::join_tree(DirectoryWatch& watch, const std::wstring& relative, bool announce_entries) {
  std::vector<std::wstring> pending{relative};
  while (!pending.empty()) {
    const std::wstring folder = std::move(pending.back());
    pending.pop_back();
    const bool is_new = watch.known_folders.insert(folder).second;
    const fs::path absolute = folder.empty() ? watch.folder : watch.folder / folder;
    std::error_code error;
    for (fs::directory_iterator it(absolute, error), end; !error && it != end; it.increment(error)) {
      if (announce_entries && is_new) announce(ChangeKind::creation, it->path());
      std::error_code type_error;
      if (it->is_directory(type_error) && !it->is_symlink(type_error)) {
        pending.push_back(it->path().lexically_relative(watch.folder).native());
      }
    }
  }
}

// After lost changes: the folders that came meanwhile are walked and what they hold announced.
void WatcherThread::catch_up(DirectoryWatch& watch) {
  if (watch.file) return;
  std::set<std::wstring> before = std::move(watch.known_folders);
  watch.known_folders.clear();
  std::vector<std::wstring> pending{L""};
  while (!pending.empty()) {
    const std::wstring folder = std::move(pending.back());
    pending.pop_back();
    watch.known_folders.insert(folder);
    const bool is_new = !before.count(folder);
    std::error_code error;
    for (fs::directory_iterator it(folder.empty() ? watch.folder : watch.folder / folder, error), end;
         !error && it != end; it.increment(error)) {
      if (is_new) announce(ChangeKind::creation, it->path());
      std::error_code type_error;
      if (it->is_directory(type_error) && !it->is_symlink(type_error)) {
        pending.push_back(it->path().lexically_relative(watch.folder).native());
      }
    }
  }
}

void WatcherThread::forget_folders_within(DirectoryWatch& watch, const std::wstring& relative) {
  const std::wstring below = relative + L"\\";
  for (auto it = watch.known_folders.lower_bound(relative); it != watch.known_folders.end();) {
    if (*it != relative && it->compare(0, below.size(), below) != 0) break;
    it = watch.known_folders.erase(it);
  }
}

// The handle's end stops the thread without waiting for it: only a delivery already under way
// is finished first, so nothing reaches the handler once the handle is gone. Dropped by its own
// handler, the thread ends once the handler returns.
class DirectoryChangesWatch final : public FolderWatcher::Watch {
 public:
  DirectoryChangesWatch(std::shared_ptr<WatcherThread> shared, std::thread thread)
      : shared_(std::move(shared)), thread_(std::move(thread)) {}
  ~DirectoryChangesWatch() override {
    if (shared_->thread_id == std::this_thread::get_id()) {
      shared_->stop_requested = true;
    } else {
      std::lock_guard lock(shared_->delivering);
      shared_->stop_requested = true;
    }
    SetEvent(shared_->wake_event);
    thread_.detach();
  }
  Status watch(const fs::path& path) override;

 private:
  std::shared_ptr<WatcherThread> shared_;
  std::thread thread_;
};

Status DirectoryChangesWatch::watch(const fs::path& path) {
  Result<fs::path> absolute = absolute_watch_path(path);
  if (!absolute) return absolute.error();
  // Asked of the opened file, not of the name, which may be a device's ("NUL", "\\.\COM1").
  const HANDLE probe = CreateFileW(absolute->c_str(), FILE_READ_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (probe == INVALID_HANDLE_VALUE) return make_error(detail::not_file_or_folder_message);
  BY_HANDLE_FILE_INFORMATION information{};
  const bool on_disk = GetFileType(probe) == FILE_TYPE_DISK && GetFileInformationByHandle(probe, &information);
  CloseHandle(probe);
  if (!on_disk) return make_error(detail::not_file_or_folder_message);
  const DWORD attributes = information.dwFileAttributes;

  std::future<Status> reply;
  {
    std::lock_guard lock(shared_->mutex);
    if (!shared_->accepting) return make_error("Error sending to internal channel");
    WatchRequest request{std::move(*absolute), !(attributes & FILE_ATTRIBUTE_DIRECTORY), {}};
    reply = request.reply.get_future();
    shared_->requests.push_back(std::move(request));
  }
  SetEvent(shared_->wake_event);
  try {
    return reply.get();
  } catch (const std::future_error&) {
    return make_error("Error receiving from command channel");
  }
}

}  // namespace

Result<FolderWatcher> create_directory_watcher(FolderChangeHandler handler) {
  auto shared = std::make_shared<WatcherThread>(std::move(handler));
  shared->wake_event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (shared->wake_event == nullptr) return make_error("Failed to create wakeup semaphore.");
  try {
    std::thread thread(&WatcherThread::run, shared);
    shared->thread_id = thread.get_id();
    return FolderWatcher(std::make_unique<DirectoryChangesWatch>(std::move(shared), std::move(thread)));
  } catch (const std::system_error& error) {
    return make_error("Error in watcher: I/O error: " + describe_os_error(static_cast<DWORD>(error.code().value())).message);
  }
}

}  // namespace weft::windows_services
