#include "weft/fs_scope.h"

#include <algorithm>
#include <mutex>
#include <string>

namespace weft {
namespace {

namespace fs = std::filesystem;

using Native = fs::path::string_type;
constexpr auto separator = fs::path::preferred_separator;

bool grants(FsAccess entry, FsAccess wanted) {
  const auto bits = static_cast<std::uint8_t>(wanted);
  return (static_cast<std::uint8_t>(entry) & bits) == bits;
}

// Where `path` continues below `folder`: the offset of its rest, or nothing when it is not below.
std::optional<std::size_t> rest_offset(const Native& path, const Native& folder) {
  if (path.size() <= folder.size() || path.compare(0, folder.size(), folder) != 0) return std::nullopt;
  if (folder.back() == separator) return folder.size();  // the root
  if (path[folder.size()] != separator) return std::nullopt;
  return folder.size() + 1;
}

// The rest of `path` that the entry admits, empty for the entry's own path.
std::optional<Native> admitted_rest(const FsScopeEntry& entry, const Native& path) {
  const Native& folder = entry.path.native();
  if (path == folder) {
    if (entry.reach == FsReach::itself) return Native{};
    return std::nullopt;
  }
  if (entry.reach == FsReach::itself) return std::nullopt;
  const std::optional<std::size_t> offset = rest_offset(path, folder);
  if (!offset) return std::nullopt;
  if (entry.reach == FsReach::children && path.find(separator, *offset) != Native::npos) return std::nullopt;
  return path.substr(*offset);
}

bool denies(const FsScopeEntry& entry, const Native& path) {
  const Native& folder = entry.path.native();
  if (path == folder) return true;  // a denied folder's contents are denied with it
  return entry.reach != FsReach::itself && rest_offset(path, folder).has_value();
}

// Whether `entry` denies `location` or, `with_contents`, anything below it.
bool denies_at(const FsScopeEntry& entry, const Native& location, bool with_contents) {
  return denies(entry, location) || (with_contents && rest_offset(entry.path.native(), location).has_value());
}

// The check of what is opened beneath `anchor`, for the deny entries within its folder; none
// when no part of it is denied.
std::function<bool(const fs::path&, bool)> opened_deny_check(const std::vector<FsScopeEntry>& deny, const Native& anchor) {
  std::vector<FsScopeEntry> within;
  for (const FsScopeEntry& entry : deny) {
    if (entry.path.native() == anchor || rest_offset(entry.path.native(), anchor)) within.push_back(entry);
  }
  if (within.empty()) return nullptr;
  return [within = std::move(within)](const fs::path& location, bool with_contents) {
    const fs::path normal_location = location.lexically_normal();
    return std::any_of(within.begin(), within.end(), [&](const FsScopeEntry& entry) {
      return denies_at(entry, normal_location.native(), with_contents);
    });
  };
}

fs::path normal(const fs::path& path) {
  fs::path result = path.lexically_normal();
  // "/a/b/" and "/a/b" are one folder.
  if (result.has_relative_path() && !result.has_filename()) result = result.parent_path();
  return result;
}

bool has_wildcard(std::string_view text) { return text.find_first_of("*?[]{}") != std::string_view::npos; }

Result<std::optional<FsScopeEntry>> parse_entry(std::string_view text, const BaseDirectoryLookup& lookup) {
  const auto refused = [text](std::string_view why) {
    return make_error("fs scope entry `" + std::string(text) + "`: " + std::string(why));
  };
  FsScopeEntry entry;
  std::string_view body = text;
  if (body.ends_with("/**")) {
    entry.reach = FsReach::recursive;
    body.remove_suffix(3);
  } else if (body.ends_with("/*")) {
    entry.reach = FsReach::children;
    body.remove_suffix(2);
  }
  if (has_wildcard(body)) return refused("only a trailing \"/*\" or \"/**\" may match more than one path");
  if (body.find('\0') != std::string_view::npos) return refused("contains a NUL byte");

  fs::path path;
  if (body.starts_with('$')) {
    const std::size_t slash = body.find('/');
    const std::string_view variable = body.substr(0, slash);
    if (!lookup) return refused("no base directories to resolve it against");
    const std::optional<fs::path> folder = lookup(variable);
    if (!folder) return std::optional<FsScopeEntry>{};
    path = *folder;
    if (slash != std::string_view::npos) path /= fs::path(std::string(body.substr(slash + 1)));
  } else {
    path = fs::path(std::string(body));
  }
  if (!path.is_absolute()) return refused("not an absolute path");
  entry.path = normal(path);
  return std::optional<FsScopeEntry>{std::move(entry)};
}

Result<std::vector<FsScopeEntry>> parse_entries(const std::vector<ScopeValue>& values, const BaseDirectoryLookup& lookup) {
  std::vector<FsScopeEntry> entries;
  for (const ScopeValue& value : values) {
    const ScopeValue* path = value.field("path");
    if (path == nullptr || path->as_text() == nullptr) continue;
    Result<std::optional<FsScopeEntry>> entry = parse_entry(*path->as_text(), lookup);
    if (!entry) return entry.error();
    if (*entry) entries.push_back(std::move(**entry));
  }
  return entries;
}

}  // namespace

FsScope::FsScope(std::vector<FsScopeEntry> allow, std::vector<FsScopeEntry> deny)
    : allow_(std::move(allow)), deny_(std::move(deny)) {}

Result<std::shared_ptr<FsScope>> FsScope::from_global_scope(const GlobalScope& scope, const BaseDirectoryLookup& lookup) {
  Result<std::vector<FsScopeEntry>> allow = parse_entries(scope.allow, lookup);
  if (!allow) return allow.error();
  Result<std::vector<FsScopeEntry>> deny = parse_entries(scope.deny, lookup);
  if (!deny) return deny.error();
  return std::make_shared<FsScope>(std::move(*allow), std::move(*deny));
}

void FsScope::allow(const fs::path& path, FsReach reach, FsAccess access) {
  if (!path.is_absolute()) return;
  std::unique_lock lock(mutex_);
  allow_.push_back(FsScopeEntry{normal(path), reach, access});
}

void FsScope::allow_folder(const fs::path& path, bool recursive, FsAccess access) {
  allow(path, FsReach::itself, access);
  allow(path, recursive ? FsReach::recursive : FsReach::children, access);
}

Result<FsScopeMatch> FsScope::check(const fs::path& path, FsAccess access) const {
  const Native& text = path.native();
  std::shared_lock lock(mutex_);
  const auto denied = [&text](const FsScopeEntry& entry) { return denies(entry, text); };
  if (std::none_of(deny_.begin(), deny_.end(), denied)) {
    // The deepest admitting folder: the rest is then resolved within the narrowest one.
    const FsScopeEntry* best = nullptr;
    std::optional<Native> best_rest;
    for (const FsScopeEntry& entry : allow_) {
      if (!grants(entry.access, access)) continue;
      std::optional<Native> rest = admitted_rest(entry, text);
      if (!rest) continue;
      if (best == nullptr || entry.path.native().size() > best->path.native().size()) {
        best = &entry;
        best_rest = std::move(rest);
      }
    }
    if (best != nullptr) {
      return FsScopeMatch{best->path, fs::path(std::move(*best_rest)), opened_deny_check(deny_, best->path.native())};
    }
  }
  return make_error("forbidden path: " + path.string());
}

}  // namespace weft
