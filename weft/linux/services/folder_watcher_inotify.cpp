#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <deque>
#include <future>
#include <mutex>
#include <system_error>
#include <thread>

#include "inotify_tree.h"
#include "os_error.h"
#include "inotify_watcher.h"
#include "watcher_error_text.h"

namespace weft::linux_services {
namespace {

namespace fs = std::filesystem;

struct WatchRequest {
  fs::path path;
  bool is_file;
  std::promise<Status> reply;
};

// Absolute, without "." parts and trailing "/", so that reported paths read cleanly. ".." stays:
// resolving it by text would be wrong below a link.
Result<fs::path> absolute_watch_path(const fs::path& path) {
  std::error_code error;
  const fs::path absolute = path.empty() ? fs::current_path(error) : fs::absolute(path, error);
  if (error) return describe_os_error(error.value());
  fs::path clean;
  for (const fs::path& part : absolute) {
    if (part != "." && !part.empty()) clean /= part;
  }
  return clean;
}

// Until the next unclosed write is due, rounded up; without one, no limit.
int poll_timeout_ms(const std::optional<InotifyTree::Clock::time_point>& due) {
  if (!due) return -1;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(*due - InotifyTree::Clock::now());
  return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

void drain(int fd) {
  std::uint64_t count;
  while (::read(fd, &count, sizeof count) > 0) {
  }
}

// Shared by the handle and the thread: the thread keeps it alive for as long as it runs, so a
// dropped handle never leaves it reading freed memory.
struct WatcherThread {
  WatcherThread(int inotify_fd, int wake_fd, FolderChangeHandler handler)
      : inotify_fd(inotify_fd), wake_fd(wake_fd), handler(std::move(handler)) {}
  WatcherThread(const WatcherThread&) = delete;
  WatcherThread& operator=(const WatcherThread&) = delete;
  ~WatcherThread() {
    ::close(inotify_fd);
    ::close(wake_fd);
  }

  void wake() const {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(wake_fd, &one, sizeof one);
  }

  static void run(std::shared_ptr<WatcherThread> self);
  // Answers true when the thread should stop.
  bool serve_requests(InotifyTree& tree);
  bool read_events(InotifyTree& tree);

  const int inotify_fd;
  const int wake_fd;
  const FolderChangeHandler handler;
  std::atomic<bool> stop_requested{false};

  std::mutex mutex;
  // Both guarded by `mutex`.
  std::deque<WatchRequest> requests;
  bool accepting = true;
};

void WatcherThread::run(std::shared_ptr<WatcherThread> self) {
  // The tree calls the one handler; a copy would split any state the handler keeps.
  InotifyTree tree(
      self->inotify_fd, [&handler = self->handler](const FolderNotification& notification) {
        handler(notification);
      });
  pollfd sources[2] = {{self->wake_fd, POLLIN, 0}, {self->inotify_fd, POLLIN, 0}};
  bool stop = false;
  while (!stop) {
    const std::optional<InotifyTree::Clock::time_point> write_due = tree.unclosed_write_due();
    if (::poll(sources, 2, poll_timeout_ms(write_due)) < 0) {
      if (errno == EINTR) continue;
      self->handler(WatcherError{"Watcher stopped: " + describe_os_error(errno).message, {}});
      break;
    }
    // Requests first: a stop should end the thread before it delivers more.
    if (sources[0].revents) stop = self->serve_requests(tree);
    if (!stop && sources[1].revents) stop = self->read_events(tree);
    const InotifyTree::Clock::time_point now = InotifyTree::Clock::now();
    if (!stop && write_due && *write_due <= now) tree.announce_unclosed_writes(now);
  }
  // Requests that arrive from now on are refused; those still queued are dropped unanswered, which
  // their callers see as a broken reply.
  std::lock_guard lock(self->mutex);
  self->accepting = false;
  self->requests.clear();
}

bool WatcherThread::serve_requests(InotifyTree& tree) {
  drain(wake_fd);
  for (;;) {
    if (stop_requested) return true;
    std::unique_lock lock(mutex);
    if (requests.empty()) return false;
    WatchRequest request = std::move(requests.front());
    requests.pop_front();
    lock.unlock();
    request.reply.set_value(tree.add_root(request.path, request.is_file));
  }
}

bool WatcherThread::read_events(InotifyTree& tree) {
  alignas(inotify_event) char buffer[64 * 1024];
  for (;;) {
    const ssize_t length = ::read(inotify_fd, buffer, sizeof buffer);
    if (length < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        tree.end_of_events();
        return false;
      }
      handler(WatcherError{"Watcher stopped: " + describe_os_error(errno).message, {}});
      return true;
    }
    for (ssize_t at = 0; at < length;) {
      if (stop_requested) return true;
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      tree.handle(*event);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
    tree.end_of_read();
  }
}

// The handle's end stops the thread and joins it, so nothing is delivered afterwards; dropped by
// its own handler, the thread ends once the handler returns.
class InotifyWatch final : public FolderWatcher::Watch {
 public:
  InotifyWatch(std::shared_ptr<WatcherThread> shared, std::thread thread)
      : shared_(std::move(shared)), thread_(std::move(thread)) {}
  ~InotifyWatch() override {
    shared_->stop_requested = true;
    shared_->wake();
    if (thread_.get_id() == std::this_thread::get_id()) {
      thread_.detach();
    } else {
      thread_.join();
    }
  }
  Status watch(const fs::path& path) override;

 private:
  std::shared_ptr<WatcherThread> shared_;
  std::thread thread_;
};

Status InotifyWatch::watch(const fs::path& path) {
  Result<fs::path> absolute = absolute_watch_path(path);
  if (!absolute) return absolute.error();
  struct stat info {};
  const bool exists = ::stat(absolute->c_str(), &info) == 0;
  if (!exists || !(S_ISDIR(info.st_mode) || S_ISREG(info.st_mode))) {
    return make_error(detail::not_file_or_folder_message);
  }

  std::future<Status> reply;
  {
    std::lock_guard lock(shared_->mutex);
    if (!shared_->accepting) return make_error("Error sending to internal channel");
    WatchRequest request{std::move(*absolute), S_ISREG(info.st_mode), {}};
    reply = request.reply.get_future();
    shared_->requests.push_back(std::move(request));
  }
  shared_->wake();
  try {
    return reply.get();
  } catch (const std::future_error&) {
    return make_error("Error receiving from command channel");
  }
}

}  // namespace

Result<FolderWatcher> create_inotify_watcher(FolderChangeHandler handler) {
  const int wake_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake_fd < 0) return make_error("Failed to create wakeup semaphore.");
  const int inotify_fd = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (inotify_fd < 0) {
    const int code = errno;
    ::close(wake_fd);
    return make_error("Error in watcher: I/O error: " + describe_os_error(code).message);
  }
  auto shared = std::make_shared<WatcherThread>(inotify_fd, wake_fd, std::move(handler));
  try {
    std::thread thread(&WatcherThread::run, shared);
    return FolderWatcher(std::make_unique<InotifyWatch>(std::move(shared), std::move(thread)));
  } catch (const std::system_error& error) {
    return make_error("Error in watcher: I/O error: " + describe_os_error(error.code().value()).message);
  }
}

}  // namespace weft::linux_services
