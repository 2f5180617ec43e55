/*
 * Opens a path beneath a folder descriptor, trying openat2 with beneath resolution first and
 * falling back to a walk of one component at a time with O_NOFOLLOW. Once openat2 answers ENOSYS
 * or EPERM, a process-wide flag sends every later call straight to the walk. Both ways add
 * O_CLOEXEC, and UniqueFd closes whichever descriptor it still holds when it goes away.
 */
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <vector>

#include "open_beneath.h"
#include "os_error.h"

namespace weft::linux_services {
namespace {

namespace fs = std::filesystem;

// The kernel may refuse a beneath-resolution that raced with a rename (EAGAIN); a few tries
// settle it, and a path that keeps racing is refused.
constexpr int openat2_tries = 8;

// Shared by all threads; relaxed order is enough, because a stale false only costs one more failed
// openat2 call.
std::atomic<bool> openat2_missing{false};

int call_openat2(int folder, const char* path, int flags, mode_t mode) {
  open_how how{};
  how.flags = static_cast<std::uint64_t>(flags);
  // openat2 refuses a non-zero mode unless O_CREAT or O_TMPFILE is set, so mode is cleared
  // otherwise.
  how.mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? mode : 0;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  // Made through syscall directly; it returns -1 with errno set on failure.
  return static_cast<int>(syscall(SYS_openat2, folder, path, &how, sizeof how));
}

Result<UniqueFd> by_openat2(int folder, const std::string& path, int flags, mode_t mode, bool& unavailable) {
  for (int attempt = 0; attempt < openat2_tries; ++attempt) {
    const int fd = call_openat2(folder, path.c_str(), flags, mode);
    if (fd >= 0) return UniqueFd(fd);
    // EINTR and EAGAIN each use up one of the openat2_tries attempts.
    if (errno == EINTR || errno == EAGAIN) continue;
    // Missing (old kernel) or filtered out (a sandbox's seccomp rules).
    if (errno == ENOSYS || errno == EPERM) {
      unavailable = true;
      return describe_os_error(errno);
    }
    return describe_os_error(errno);
  }
  // Eight interrupted or racing attempts in a row end in EAGAIN.
  return describe_os_error(EAGAIN);
}

int open_retrying(int folder, const char* name, int flags, mode_t mode) {
  int fd;
  do {
    fd = ::openat(folder, name, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

Result<UniqueFd> by_walk(int folder, const fs::path& rest, int flags, mode_t mode) {
  std::vector<std::string> names;
  // Empty and "." parts are dropped. A ".." or a root part refuses the whole path with EXDEV
  // before anything is opened, so "a/../b" never touches "a".
  for (const fs::path& part : rest) {
    const std::string& name = part.native();
    if (name.empty() || name == ".") continue;
    if (name == ".." || name == "/") return describe_os_error(EXDEV);
    names.push_back(name);
  }
  if (names.empty()) {
    // When no components are left, as for "" or "./.", the folder itself is opened with the
    // caller's flags.
    const int fd = open_retrying(folder, ".", flags | O_CLOEXEC, mode);
    if (fd < 0) return describe_os_error(errno);
    return UniqueFd(fd);
  }
  UniqueFd current;
  int at = folder;
  // Every component but the last is opened as an O_PATH directory relative to the one before.
  // Assigning to current closes the previous descriptor.
  for (std::size_t i = 0; i + 1 < names.size(); ++i) {
    const int fd = open_retrying(at, names[i].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0);
    // O_NOFOLLOW | O_DIRECTORY on a symbolic link answers ENOTDIR; it is a link all the same.
    if (fd < 0) {
      // errno is saved first, because fstatat may change it.
      const int error = errno;
      struct stat info {};
      if (error == ENOTDIR && ::fstatat(at, names[i].c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode)) {
        return describe_os_error(ELOOP);
      }
      return describe_os_error(error);
    }
    current = UniqueFd(fd);
    at = current.get();
  }
  // Only the last component gets the caller's flags and mode.
  const int fd = open_retrying(at, names.back().c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) return describe_os_error(errno);
  UniqueFd opened(fd);
  // O_PATH | O_NOFOLLOW opens a link itself rather than failing on it.
  struct stat info {};
  if ((flags & O_PATH) != 0 && ::fstat(opened.get(), &info) == 0 && S_ISLNK(info.st_mode)) {
    return describe_os_error(ELOOP);
  }
  return opened;
}

}  // namespace

// Self-assignment does nothing; otherwise the held descriptor is closed before the other's is
// taken.
UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) ::close(fd_);
}

Result<UniqueFd> open_beneath(int folder, const fs::path& rest, int flags, mode_t mode, BeneathMethod method) {
  // The walk method skips openat2 altogether, and so does best once openat2 is known to be
  // missing.
  if (method == BeneathMethod::best && !openat2_missing.load(std::memory_order_relaxed)) {
    const std::string path = rest.empty() ? std::string(".") : rest.native();
    bool unavailable = false;
    Result<UniqueFd> opened = by_openat2(folder, path, flags | O_CLOEXEC, mode, unavailable);
    // Any openat2 answer other than missing or forbidden is final, whether it succeeded or failed.
    if (!unavailable) return opened;
    openat2_missing.store(true, std::memory_order_relaxed);
  }
  return by_walk(folder, rest, flags, mode);
}

}  // namespace weft::linux_services
