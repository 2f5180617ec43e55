// Files and folders opened beneath a folder that the fs scope admitted (weft/fs_scope.h): the
// platform resolves the rest of the path beneath a descriptor of that folder, refusing `..`, a
// symbolic link that leads outside it and the system's magic links, and acts on what it opened,
// so the check and the use are one operation. PlatformServices::file_system gives the
// platform's implementation. Errors are the system's, "No such file or directory (os error 2)";
// a path that resolves outside its folder answers "forbidden path: <path>: …".
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "weft/result.h"

namespace weft {

// Where a path the fs scope admitted is to be opened: `rest` beneath the folder `anchor` that a
// scope entry named, or, when `rest` is empty, `anchor` itself (the entry named the path).
struct FsScopeMatch {
  std::filesystem::path anchor;
  std::filesystem::path rest;
  // Set when the scope denies part of the anchor's folder. A link, or another spelling, may lead
  // from an admitted path to a denied one, so what is opened is checked too: whether the object
  // at `location` (the anchor joined with where the object really is beneath it) is denied or,
  // `with_contents`, holds something denied (for calls that move or remove a whole folder).
  std::function<bool(const std::filesystem::path& location, bool with_contents)> denies;
};

struct FileInfo {
  bool is_file = false;
  bool is_directory = false;
  bool is_symlink = false;
  std::uint64_t size = 0;
  // Milliseconds since the Unix epoch; nothing where the system keeps no such time.
  std::optional<std::int64_t> modified_ms;
  std::optional<std::int64_t> accessed_ms;
  std::optional<std::int64_t> created_ms;
  bool readonly = false;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint32_t mode = 0;
  std::uint64_t links = 0;
  std::uint32_t uid = 0;
  std::uint32_t gid = 0;
  std::uint64_t rdev = 0;
  std::uint64_t block_size = 0;
  std::uint64_t blocks = 0;
};

struct DirectoryEntry {
  std::string name;  // UTF-8, invalid sequences replaced
  bool is_file = false;
  bool is_directory = false;
  bool is_symlink = false;
};

struct OpenOptions {
  bool read = false;
  bool write = false;
  bool append = false;
  bool truncate = false;
  bool create = false;
  bool create_new = false;  // fails when the file exists
  std::optional<std::uint32_t> mode;  // for a file that is created (the process's umask applies)
};

struct WriteOptions {
  bool append = false;
  bool create = true;       // false: the file must exist
  bool create_new = false;  // the file must not exist
  std::optional<std::uint32_t> mode;
};

enum class SeekOrigin { start, current, end };

// An open file. Not thread-safe: its owner serialises the calls.
class OpenFile {
 public:
  virtual ~OpenFile() = default;
  // Up to `into.size()` bytes; 0 at the end of the file.
  virtual Result<std::size_t> read(std::span<std::uint8_t> into) = 0;
  // Writes every byte (or fails).
  virtual Result<std::size_t> write(std::span<const std::uint8_t> bytes) = 0;
  virtual Result<std::uint64_t> seek(std::int64_t offset, SeekOrigin origin) = 0;
  virtual Result<FileInfo> stat() = 0;
  virtual Status truncate(std::uint64_t length) = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual Result<FileInfo> stat(const FsScopeMatch& at, bool follow_links) const = 0;
  virtual Result<std::vector<DirectoryEntry>> read_dir(const FsScopeMatch& at) const = 0;
  // Where the object really is, for a call that must name it by path (a watch): the anchor
  // joined with its place beneath the anchor's folder, links resolved as every call resolves them.
  virtual Result<std::filesystem::path> real_location(const FsScopeMatch& at) const = 0;
  virtual Result<std::unique_ptr<OpenFile>> open(const FsScopeMatch& at, const OpenOptions& options) const = 0;
  // `recursive`: the missing folders on the way are created too, and an existing folder is fine.
  virtual Status create_directory(const FsScopeMatch& at, bool recursive, std::optional<std::uint32_t> mode) const = 0;
  // A folder only when empty, unless `recursive`; a symbolic link itself, never what it names.
  virtual Status remove(const FsScopeMatch& at, bool recursive) const = 0;
  virtual Status rename(const FsScopeMatch& from, const FsScopeMatch& to) const = 0;
  // The content and the permissions of a regular file; the target is replaced when it exists.
  virtual Status copy_file(const FsScopeMatch& from, const FsScopeMatch& to) const = 0;
  // Sets the file's whole content (or, `append`, adds to it). Apart from appends, a write that
  // fails part-way leaves the old content: the bytes go to a new file in the same folder, which
  // is synced and then renamed over the old one, keeping its permissions.
  virtual Status write_file(const FsScopeMatch& at, std::span<const std::uint8_t> bytes,
                            const WriteOptions& options) const = 0;
};

// For platforms that have no implementation yet: every operation answers
// "<operation> is not supported on this platform".
const FileSystem& unsupported_file_system();

}  // namespace weft
