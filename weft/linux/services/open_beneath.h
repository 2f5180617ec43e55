// Opening a path beneath a folder descriptor, so that nothing in the path leads outside it: `..`,
// an absolute symbolic link or one that climbs out, and the kernel's magic links (/proc/self/fd/…)
// are all refused. openat2 with RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS does it in the kernel;
// where openat2 is missing the path is walked a component at a time with O_NOFOLLOW, which
// follows no symbolic link at all.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <utility>

#include "weft/result.h"

namespace weft::linux_services {

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd();
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_ = -1;
};

enum class BeneathMethod { best, walk };

// `rest` is relative and lexically normal; the empty path or "." opens the folder itself (with
// `flags`). The error carries the system's number: EXDEV when the path leads outside `folder`,
// ELOOP for a magic link (or, in the walk, any symbolic link).
Result<UniqueFd> open_beneath(int folder, const std::filesystem::path& rest, int flags, mode_t mode,
                              BeneathMethod method = BeneathMethod::best);

}  // namespace weft::linux_services
