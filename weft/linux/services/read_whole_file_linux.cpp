#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <stdexcept>

#include "os_error.h"
#include "files.h"

namespace weft {
namespace {

constexpr std::size_t minimum_read = 64 * 1024;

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

Error out_of_memory() { return make_error("out of memory"); }

// Makes room for at least minimum_read more bytes past `filled`; the new room is zeroed by resize,
// which costs far less than reading it.
bool make_room(std::vector<std::uint8_t>& buffer, std::size_t filled) {
  try {
    if (buffer.capacity() - filled < minimum_read) {
      buffer.reserve(std::max(buffer.capacity() * 2, filled + minimum_read));
    }
    buffer.resize(buffer.capacity());
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
}

}  // namespace

Result<std::vector<std::uint8_t>> read_whole_file(const std::filesystem::path& path) {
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

  std::vector<std::uint8_t> buffer;
  if (info.st_size > 0) {
    // One byte more than the size lets the read that reports the end fit without growing.
    const auto expected = static_cast<std::uintmax_t>(info.st_size) + 1;
    if (expected > buffer.max_size()) return out_of_memory();
    try {
      buffer.reserve(static_cast<std::size_t>(expected));
    } catch (const std::bad_alloc&) {
      return out_of_memory();
    } catch (const std::length_error&) {
      return out_of_memory();
    }
  }

  std::size_t filled = 0;
  for (;;) {
    if (buffer.size() == filled && !make_room(buffer, filled)) return out_of_memory();
    const ssize_t count = ::read(file.get(), buffer.data() + filled, buffer.size() - filled);
    if (count < 0) {
      if (errno == EINTR) continue;
      return linux_services::describe_os_error(errno);
    }
    if (count == 0) break;
    filled += static_cast<std::size_t>(count);
  }
  buffer.resize(filled);
  return buffer;
}

}  // namespace weft
