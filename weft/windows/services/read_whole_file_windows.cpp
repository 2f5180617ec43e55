#include <memory>
#include <new>

#include "windows_services.h"

namespace weft::windows_services {
namespace {

// Read into one piece of this size, used again for each read: small enough to stay in the
// processor's cache while the sink makes something of it, large enough for few system calls.
constexpr DWORD piece_size = DWORD{1} << 20;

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

}  // namespace

Status read_whole_file(const std::filesystem::path& path, FileContentSink& sink) {
  // Other programs may go on reading, writing, renaming and deleting the file meanwhile; one that
  // holds it open without sharing read access makes this fail with the sharing error.
  const HANDLE opened = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (opened == INVALID_HANDLE_VALUE) return last_os_error();
  const FileHandle file(opened);
  // A console or a pipe would wait for input that may never come.
  if (GetFileType(file.get()) != FILE_TYPE_DISK) return make_error("not a regular file");

  LARGE_INTEGER size{};
  const std::uint64_t expected = GetFileSizeEx(file.get(), &size) && size.QuadPart > 0 ? size.QuadPart : 0;
  if (Status reserved = sink.expect_size(expected); !reserved) return reserved;
  // Not zeroed: every byte the sink sees has been read into it first.
  const std::unique_ptr<std::uint8_t[]> piece(new (std::nothrow) std::uint8_t[piece_size]);
  if (!piece) return make_error("out of memory");
  for (;;) {
    DWORD count = 0;
    if (!ReadFile(file.get(), piece.get(), piece_size, &count, nullptr)) return last_os_error();
    if (count == 0) return {};
    if (Status taken = sink.take({piece.get(), count}); !taken) return taken;
  }
}

}  // namespace weft::windows_services
