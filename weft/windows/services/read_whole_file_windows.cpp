#include <algorithm>
#include <new>
#include <stdexcept>

#include "windows_services.h"

namespace weft::windows_services {
namespace {

constexpr std::size_t minimum_read = 64 * 1024;
// ReadFile counts in 32 bits.
constexpr std::size_t largest_read = 1u << 30;

class FileHandle {
 public:
  explicit FileHandle(HANDLE handle) : handle_(handle) {}
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle() { CloseHandle(handle_); }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

Error out_of_memory() { return make_error("out of memory"); }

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
  // Other programs may go on reading, writing, renaming and deleting the file meanwhile; one that
  // holds it open without sharing read access makes this fail with the sharing error.
  const HANDLE opened = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (opened == INVALID_HANDLE_VALUE) return last_os_error();
  const FileHandle file(opened);
  // A console or a pipe would wait for input that may never come.
  if (GetFileType(file.get()) != FILE_TYPE_DISK) return make_error("not a regular file");

  std::vector<std::uint8_t> buffer;
  if (LARGE_INTEGER size{}; GetFileSizeEx(file.get(), &size) && size.QuadPart > 0) {
    // One byte more than the size lets the read that reports the end fit without growing.
    const auto expected = static_cast<std::uint64_t>(size.QuadPart) + 1;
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
    const auto wanted = static_cast<DWORD>(std::min(buffer.size() - filled, largest_read));
    DWORD count = 0;
    if (!ReadFile(file.get(), buffer.data() + filled, wanted, &count, nullptr)) return last_os_error();
    if (count == 0) break;
    filled += count;
  }
  buffer.resize(filled);
  return buffer;
}

}  // namespace weft::windows_services
