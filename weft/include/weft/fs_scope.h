// The paths the page's file-system facility may touch. Read once from the access table's "fs"
// global scope when the application is built ({"path": "$DOWNLOAD"}, "$DOWNLOAD/*",
// "$DOWNLOAD/**"), widened at run time only through `allow` (the file dialogs add what the user
// picked). A deny entry wins over every allow entry.
//
// The check is lexical and gives the folder that admitted the path: the facility then opens the
// rest of the path beneath a descriptor of that folder (FileSystem, weft/file_system.h), so a
// symbolic link or a folder swapped after the check cannot lead outside it. Paths compare by the
// rule of the system the scope guards (FsPathRule).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "weft/access.h"
#include "weft/app.h"
#include "weft/file_system.h"
#include "weft/platform_services.h"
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

// How the guarded system names and compares paths.
class FsPathRule {
 public:
  using Lowercase = std::function<std::string(std::string_view utf8)>;

  // Exact texts with "/" between names (Linux and the other POSIX systems).
  static FsPathRule posix() { return FsPathRule({}); }
  // Drive letters and UNC shares as roots, "\" or "/" between names, the "\\?\" forms read as
  // the paths they name, and names compared without case through `lowercase` (the system's own
  // table, the same in every locale). A path with a name that Windows reads as something else
  // is admitted by no entry: "..", an alternate data stream ("name:stream"), a device name
  // ("NUL", "COM1.txt"), a trailing dot or space.
  static FsPathRule windows(Lowercase lowercase) { return FsPathRule(std::move(lowercase)); }
  // The rule of the system that `services` serves.
  static FsPathRule of(const PlatformServices& services);

  bool is_windows() const { return static_cast<bool>(lowercase_); }
  const Lowercase& lowercase() const { return lowercase_; }

 private:
  explicit FsPathRule(Lowercase lowercase) : lowercase_(std::move(lowercase)) {}
  Lowercase lowercase_;
};

// Thread-safe: the facility checks on any thread while a dialog adds on the main thread.
class FsScope {
 public:
  explicit FsScope(FsPathRule rule = FsPathRule::posix());
  FsScope(std::vector<FsScopeEntry> allow, std::vector<FsScopeEntry> deny, FsPathRule rule = FsPathRule::posix());

  // The "path" entries of a global scope: an absolute path or a base-directory variable, alone or
  // followed by more of the path, "/*" or "/**". An allow entry whose variable names no folder
  // here admits nothing; an entry of any other form is an error (dropping a deny entry would widen
  // the scope). Entries without a "path" text are not about paths and are skipped.
  static Result<std::shared_ptr<FsScope>> from_global_scope(const GlobalScope& scope, const BaseDirectoryLookup& lookup,
                                                            FsPathRule rule = FsPathRule::posix());

  // The run-time seam. `path` must be absolute (by the scope's rule); it is made lexically normal.
  void allow(const std::filesystem::path& path, FsReach reach, FsAccess access);
  // A file the user picked: the file itself.
  void allow_file(const std::filesystem::path& path, FsAccess access) { allow(path, FsReach::itself, access); }
  // A folder the user picked: the folder and its direct entries, or everything below it.
  void allow_folder(const std::filesystem::path& path, bool recursive, FsAccess access);

  // `path` must be absolute and lexically normal. The error is "forbidden path: <path>"; under
  // the Windows rule the match's `rest` keeps the names as the path wrote them.
  Result<FsScopeMatch> check(const std::filesystem::path& path, FsAccess access) const;
  bool admits(const std::filesystem::path& path, FsAccess access) const { return check(path, access).ok(); }

 private:
  // An entry with its path as the Windows rule compares it: the root, then each name, folded.
  struct Entry {
    FsScopeEntry entry;
    std::vector<std::string> key;
  };
  std::optional<Entry> keyed(FsScopeEntry entry) const;
  Result<FsScopeMatch> check_windows(const std::filesystem::path& path, FsAccess access) const;

  FsPathRule rule_;
  mutable std::shared_mutex mutex_;
  std::vector<Entry> allow_;
  std::vector<Entry> deny_;
};

// The scope of a running application's fs facility; nothing when the application has none.
inline FsScope* fs_scope(const AppHandle& app) { return app.try_state<FsScope>(); }

}  // namespace weft
