#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

#include "linux_services.h"
#include "os_error.h"
#include "weft/updater.h"

namespace weft::linux_services {
namespace {

namespace fs = std::filesystem;

bool is_linux_executable(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= 4 && bytes[0] == 0x7f && bytes[1] == 'E' && bytes[2] == 'L' && bytes[3] == 'F';
}

// A file beside the target that is removed again unless it has been renamed into place.
class TemporaryFile {
 public:
  explicit TemporaryFile(const fs::path& target)
      : path_((target.parent_path() / ("." + target.filename().string() + ".update-XXXXXX")).string()) {
    fd_ = mkostemp(path_.data(), O_CLOEXEC);
    created_ = fd_ >= 0;
    if (!created_) open_error_ = errno;
  }
  ~TemporaryFile() {
    if (fd_ >= 0) close(fd_);
    if (created_ && !kept_) unlink(path_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  int open_error() const { return open_error_; }
  const std::string& path() const { return path_; }

  Status write_all(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
      const ssize_t written = write(fd_, bytes.data(), bytes.size());
      if (written < 0) {
        if (errno == EINTR) continue;
        return make_error("write " + path_ + ": " + describe_os_error(errno).message);
      }
      bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return {};
  }
  Status finish(mode_t mode) {
    if (fchmod(fd_, mode) != 0) return make_error("chmod " + path_ + ": " + describe_os_error(errno).message);
    if (fsync(fd_) != 0) return make_error("fsync " + path_ + ": " + describe_os_error(errno).message);
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0) return make_error("close " + path_ + ": " + describe_os_error(errno).message);
    return {};
  }
  Status rename_to(const fs::path& target) {
    if (std::rename(path_.c_str(), target.c_str()) != 0) {
      return make_error("rename " + path_ + ": " + describe_os_error(errno).message);
    }
    kept_ = true;
    return {};
  }

 private:
  std::string path_;
  int fd_ = -1;
  bool created_ = false;
  int open_error_ = 0;
  bool kept_ = false;
};

// The rename is durable only once the folder's entry is on disk too. The new program is in place
// whether or not this succeeds, so a failure here is not reported.
void sync_folder(const fs::path& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

}  // namespace

Status install_update(const Updater& updater, const VerifiedUpdate& update) {
  if (!is_linux_executable(update.bytes())) return make_error("updater: the package is not a Linux program");

  fs::path target;
  if (updater.install_path) {
    target = *updater.install_path;
  } else {
    auto running = running_program_path();
    if (!running) return running.error();
    target = *running;
  }
  // Replace the file itself, not a link that points at it.
  std::error_code error;
  target = fs::canonical(target, error);
  if (error) return make_error("updater: " + describe_os_error(error.value()).message);

  struct stat old_file {};
  if (stat(target.c_str(), &old_file) != 0) return make_error("stat " + target.string() + ": " + describe_os_error(errno).message);
  if (!S_ISREG(old_file.st_mode)) return make_error("updater: " + target.string() + " is not a regular file");

  TemporaryFile temporary(target);
  if (const int open_error = temporary.open_error()) {
    return make_error("create " + temporary.path() + ": " + describe_os_error(open_error).message);
  }
  if (auto written = temporary.write_all(update.bytes()); !written) return written;
  // Only the permission bits carry over: a set-user-id bit is not handed to downloaded code.
  if (auto finished = temporary.finish(old_file.st_mode & 0777); !finished) return finished;
  if (auto renamed = temporary.rename_to(target); !renamed) return renamed;
  sync_folder(target.parent_path());
  return {};
}

}  // namespace weft::linux_services
