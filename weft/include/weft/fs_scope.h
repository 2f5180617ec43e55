// The paths the page's file-system facility may touch. Read once from the access table's "fs"
// global scope when the application is built ({"path": "$DOWNLOAD"}, "$DOWNLOAD/*",
// "$DOWNLOAD/**"), widened at run time only through `allow` (the file dialogs add what the user
// picked). A deny entry wins over every allow entry.
//
// The check is lexical and gives the folder that admitted the path: the facility then opens the
// rest of the path beneath a descriptor of that folder (FileSystem, weft/file_system.h), so a
// symbolic link or a folder swapped after the check cannot lead outside it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string_view>
#include <vector>

#include "weft/access.h"
#include "weft/app.h"
#include "weft/file_system.h"
#include "weft/result.h"

namespace weft {

// What an entry lets the page do; an entry of the access table allows both.
enum class FsAccess : std::uint8_t { read = 1, write = 2, read_write = 3 };

// How far an entry reaches from its path.
enum class FsReach : std::uint8_t {
  itself,     // "$DOWNLOAD": the file or folder itself
  children,   // "$DOWNLOAD/*": its direct entries
  recursive,  // "$DOWNLOAD/**": everything below it, at any depth
};

struct FsScopeEntry {
  std::filesystem::path path;  // absolute and lexically normal
  FsReach reach = FsReach::itself;
  FsAccess access = FsAccess::read_write;
};

// A base-directory variable ("$DOWNLOAD") to its folder on this system; nothing when the system
// has none.
using BaseDirectoryLookup = std::function<std::optional<std::filesystem::path>(std::string_view variable)>;

// Thread-safe: the facility checks on any thread while a dialog adds on the main thread.
class FsScope {
 public:
  FsScope() = default;
  FsScope(std::vector<FsScopeEntry> allow, std::vector<FsScopeEntry> deny);

  // The "path" entries of a global scope: an absolute path or a base-directory variable, alone or
  // followed by more of the path, "/*" or "/**". An allow entry whose variable names no folder
  // here admits nothing; an entry of any other form is an error (dropping a deny entry would widen
  // the scope). Entries without a "path" text are not about paths and are skipped.
  static Result<std::shared_ptr<FsScope>> from_global_scope(const GlobalScope& scope, const BaseDirectoryLookup& lookup);

  // The run-time seam. `path` must be absolute; it is made lexically normal.
  void allow(const std::filesystem::path& path, FsReach reach, FsAccess access);
  // A file the user picked: the file itself.
  void allow_file(const std::filesystem::path& path, FsAccess access) { allow(path, FsReach::itself, access); }
  // A folder the user picked: the folder and its direct entries, or everything below it.
  void allow_folder(const std::filesystem::path& path, bool recursive, FsAccess access);

  // `path` must be absolute and lexically normal. The error is "forbidden path: <path>".
  Result<FsScopeMatch> check(const std::filesystem::path& path, FsAccess access) const;
  bool admits(const std::filesystem::path& path, FsAccess access) const { return check(path, access).ok(); }

 private:
  mutable std::shared_mutex mutex_;
  std::vector<FsScopeEntry> allow_;
  std::vector<FsScopeEntry> deny_;
};

// The scope of a running application's fs facility; nothing when the application has none.
inline FsScope* fs_scope(const AppHandle& app) { return app.try_state<FsScope>(); }

}  // namespace weft
