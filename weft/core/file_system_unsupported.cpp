/*
 * Supplies a FileSystem in which every operation fails with an error naming that operation, for
 * use where the platform offers no file access. One shared, stateless instance is handed out.
 */
#include "weft/file_system.h"

namespace weft {
namespace {

// The text reads "<operation> is not supported on this platform", for example "stat is not
// supported on this platform".
Error unsupported(std::string_view operation) {
  return make_error(std::string(operation) + " is not supported on this platform");
}

class UnsupportedFileSystem final : public FileSystem {
 public:
  Result<FileInfo> stat(const FsScopeMatch&, bool) const override { return unsupported("stat"); }
  Result<std::vector<DirectoryEntry>> read_dir(const FsScopeMatch&) const override { return unsupported("read_dir"); }
  Result<std::filesystem::path> real_location(const FsScopeMatch&) const override { return unsupported("watch"); }
  Result<std::unique_ptr<OpenFile>> open(const FsScopeMatch&, const OpenOptions&) const override {
    return unsupported("open");
  }
  Status create_directory(const FsScopeMatch&, bool, std::optional<std::uint32_t>) const override {
    return unsupported("mkdir");
  }
  Status remove(const FsScopeMatch&, bool) const override { return unsupported("remove"); }
  Status rename(const FsScopeMatch&, const FsScopeMatch&) const override { return unsupported("rename"); }
  Status copy_file(const FsScopeMatch&, const FsScopeMatch&) const override { return unsupported("copy_file"); }
  Status write_file(const FsScopeMatch&, std::span<const std::uint8_t>, const WriteOptions&) const override {
    return unsupported("write_file");
  }
};

}  // namespace

const FileSystem& unsupported_file_system() {
  // A function-local static is built on the first call, with thread-safe initialisation, and the
  // same object is returned on every call after that.
  static const UnsupportedFileSystem instance;
  return instance;
}

}  // namespace weft
