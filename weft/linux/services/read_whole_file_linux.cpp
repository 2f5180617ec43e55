#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <new>

#include "files.h"
#include "os_error.h"

namespace weft {
namespace {

// Read into one piece of this size, used again for each read: small enough to stay in the
// processor's cache while the sink makes something of it, large enough for few system calls.
constexpr std::size_t piece_size = std::size_t{1} << 20;

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() { ::close(fd_); }
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

Status read_whole_file(const std::filesystem::path& path, FileContentSink& sink) {
  // Opened without blocking: a FIFO would otherwise hold the caller until a writer appears. Only
  // once the descriptor is known to be a regular file does it block again, for plain reads.
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return linux_services::describe_os_error(errno);
  const FileDescriptor file(fd);

  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return linux_services::describe_os_error(errno);
  // A folder keeps the system's own word for it; pipes, sockets and devices such as /dev/zero
  // either wait for a writer or never end.
  if (S_ISDIR(info.st_mode)) return linux_services::describe_os_error(EISDIR);
  if (!S_ISREG(info.st_mode)) return make_error("not a regular file");
  const int flags = ::fcntl(file.get(), F_GETFL);
  if (flags < 0 || ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK) < 0) {
    return linux_services::describe_os_error(errno);
  }

  if (Status expected = sink.expect_size(static_cast<std::uint64_t>(info.st_size)); !expected) return expected;
  // Not zeroed: every byte the sink sees has been read into it first.
  const std::unique_ptr<std::uint8_t[]> piece(new (std::nothrow) std::uint8_t[piece_size]);
  if (!piece) return make_error("out of memory");
  for (;;) {
    const ssize_t count = ::read(file.get(), piece.get(), piece_size);
    if (count < 0) {
      if (errno == EINTR) continue;
      return linux_services::describe_os_error(errno);
    }
    if (count == 0) return {};
    if (Status taken = sink.take({piece.get(), static_cast<std::size_t>(count)}); !taken) return taken;
  }
}

}  // namespace weft
