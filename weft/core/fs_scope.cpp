#include "weft/fs_scope.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <type_traits>

#include "utf16.h"
#include "weft/text.h"
#include "windows_path.h"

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
template <class KeyedEntries>
std::function<bool(const fs::path&, bool)> opened_deny_check(const KeyedEntries& deny, const Native& anchor) {
  std::vector<FsScopeEntry> within;
  for (const auto& keyed : deny) {
    const FsScopeEntry& entry = keyed.entry;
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

constexpr bool paths_are_utf16 = !std::is_same_v<fs::path::value_type, char>;

// Where paths are UTF-16 (a wchar_t is a UTF-16 unit there); only those platforms call it.
[[maybe_unused]] std::u16string_view units_of(const fs::path& path) {
  return {reinterpret_cast<const char16_t*>(path.c_str()), path.native().size()};
}

// The path's text for the Windows rule; nothing when it is not valid Unicode.
std::optional<std::string> utf8_of(const fs::path& path) {
  if constexpr (paths_are_utf16) {
    return detail::utf16_to_utf8(units_of(path));
  } else {
    return path.string();
  }
}

// The path in an error text.
std::string display(const fs::path& path) {
  if constexpr (paths_are_utf16) {
    return detail::utf16_to_utf8_lossy(units_of(path));
  } else {
    return path.string();
  }
}

// The root and each name of a Windows path as they compare; nothing for a path the rule refuses.
std::optional<std::vector<std::string>> windows_key(const fs::path& path, const FsPathRule& rule,
                                                    detail::WindowsPathParts* split = nullptr) {
  const std::optional<std::string> text = utf8_of(path);
  if (!text) return std::nullopt;
  std::optional<detail::WindowsPathParts> parts = detail::split_windows_path(*text);
  if (!parts) return std::nullopt;
  const auto fold = [&rule](std::string_view name) {
    // Most names are ASCII, whose lower case needs no table.
    if (std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
      std::string folded(name);
      for (char& c : folded) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
      return folded;
    }
    std::string folded = rule.lowercase()(name);
    // Windows compares upper-case forms, in which the final sigma is the sigma.
    for (std::size_t at = folded.find("\xCF\x82"); at != std::string::npos; at = folded.find("\xCF\x82", at)) {
      folded[at + 1] = '\x83';
    }
    return folded;
  };
  std::vector<std::string> key;
  key.reserve(parts->names.size() + 1);
  key.push_back(fold(parts->root));
  for (const std::string& name : parts->names) key.push_back(fold(name));
  if (split != nullptr) *split = std::move(*parts);
  return key;
}

bool is_absolute(const fs::path& path, const FsPathRule& rule) {
  if (rule.is_windows()) return windows_key(path, rule).has_value();
  return path.is_absolute();
}

bool starts_with(const std::vector<std::string>& key, const std::vector<std::string>& prefix) {
  return key.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), key.begin());
}

Result<std::optional<FsScopeEntry>> parse_entry(std::string_view text, const BaseDirectoryLookup& lookup,
                                                const FsPathRule& rule) {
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
    if (slash != std::string_view::npos) path /= path_from_utf8(body.substr(slash + 1));
  } else {
    path = path_from_utf8(body);
  }
  if (!is_absolute(path, rule)) return refused("not an absolute path");
  // The Windows rule reads the path itself (FsScope::keyed).
  entry.path = rule.is_windows() ? path : normal(path);
  return std::optional<FsScopeEntry>{std::move(entry)};
}

Result<std::vector<FsScopeEntry>> parse_entries(const std::vector<ScopeValue>& values, const BaseDirectoryLookup& lookup,
                                                const FsPathRule& rule) {
  std::vector<FsScopeEntry> entries;
  for (const ScopeValue& value : values) {
    const ScopeValue* path = value.field("path");
    if (path == nullptr || path->as_text() == nullptr) continue;
    Result<std::optional<FsScopeEntry>> entry = parse_entry(*path->as_text(), lookup, rule);
    if (!entry) return entry.error();
    if (*entry) entries.push_back(std::move(**entry));
  }
  return entries;
}

}  // namespace

FsPathRule FsPathRule::of(const PlatformServices& services) {
  if (services.platform_name() != "windows") return posix();
  // The services outlive every application that uses them, and so every scope.
  return windows([&services](std::string_view text) { return services.to_lowercase_text(text); });
}

FsScope::FsScope(FsPathRule rule) : rule_(std::move(rule)) {}

FsScope::FsScope(std::vector<FsScopeEntry> allow, std::vector<FsScopeEntry> deny, FsPathRule rule)
    : rule_(std::move(rule)) {
  for (FsScopeEntry& entry : allow) {
    if (std::optional<Entry> with_key = keyed(std::move(entry))) allow_.push_back(std::move(*with_key));
  }
  for (FsScopeEntry& entry : deny) {
    // A deny entry that the rule cannot read denies every path rather than none.
    std::optional<Entry> with_key = keyed(entry);
    deny_.push_back(with_key ? std::move(*with_key) : Entry{std::move(entry), {}});
  }
}

std::optional<FsScope::Entry> FsScope::keyed(FsScopeEntry entry) const {
  if (!rule_.is_windows()) return Entry{std::move(entry), {}};
  detail::WindowsPathParts parts;
  std::optional<std::vector<std::string>> key = windows_key(entry.path, rule_, &parts);
  if (!key) return std::nullopt;
  // The entry's path as the file system will open it: its root and names, "\\" between them.
  std::string text = parts.root + "\\";
  for (std::size_t at = 0; at < parts.names.size(); ++at) text += (at == 0 ? "" : "\\") + parts.names[at];
  entry.path = path_from_utf8(text);
  return Entry{std::move(entry), std::move(*key)};
}

Result<std::shared_ptr<FsScope>> FsScope::from_global_scope(const GlobalScope& scope, const BaseDirectoryLookup& lookup,
                                                            FsPathRule rule) {
  Result<std::vector<FsScopeEntry>> allow = parse_entries(scope.allow, lookup, rule);
  if (!allow) return allow.error();
  Result<std::vector<FsScopeEntry>> deny = parse_entries(scope.deny, lookup, rule);
  if (!deny) return deny.error();
  return std::make_shared<FsScope>(std::move(*allow), std::move(*deny), std::move(rule));
}

void FsScope::allow(const fs::path& path, FsReach reach, FsAccess access) {
  if (!is_absolute(path, rule_)) return;
  std::optional<Entry> entry = keyed(FsScopeEntry{rule_.is_windows() ? path : normal(path), reach, access});
  if (!entry) return;
  std::unique_lock lock(mutex_);
  allow_.push_back(std::move(*entry));
}

void FsScope::allow_folder(const fs::path& path, bool recursive, FsAccess access) {
  allow(path, FsReach::itself, access);
  allow(path, recursive ? FsReach::recursive : FsReach::children, access);
}

Result<FsScopeMatch> FsScope::check(const fs::path& path, FsAccess access) const {
  if (rule_.is_windows()) return check_windows(path, access);
  const Native& text = path.native();
  std::shared_lock lock(mutex_);
  const auto denied = [&text](const Entry& entry) { return denies(entry.entry, text); };
  if (std::none_of(deny_.begin(), deny_.end(), denied)) {
    // The deepest admitting folder: the rest is then resolved within the narrowest one.
    const FsScopeEntry* best = nullptr;
    std::optional<Native> best_rest;
    for (const Entry& keyed_entry : allow_) {
      const FsScopeEntry& entry = keyed_entry.entry;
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
  return make_error("forbidden path: " + display(path));
}

// The same decisions on the folded names: an entry admits its own path, or, by its reach, the
// paths that continue its names.
Result<FsScopeMatch> FsScope::check_windows(const fs::path& path, FsAccess access) const {
  detail::WindowsPathParts parts;
  const std::optional<std::vector<std::string>> key = windows_key(path, rule_, &parts);
  const std::vector<std::string>& names = parts.names;
  if (!key) return make_error("forbidden path: " + display(path));
  std::shared_lock lock(mutex_);
  const auto denied = [&key](const Entry& entry) {
    if (entry.key.empty()) return true;
    if (*key == entry.key) return true;
    return entry.entry.reach != FsReach::itself && starts_with(*key, entry.key);
  };
  if (std::any_of(deny_.begin(), deny_.end(), denied)) return make_error("forbidden path: " + display(path));
  const Entry* best = nullptr;
  for (const Entry& entry : allow_) {
    if (!grants(entry.entry.access, access) || !starts_with(*key, entry.key)) continue;
    const std::size_t below = key->size() - entry.key.size();
    const bool admitted = entry.entry.reach == FsReach::itself    ? below == 0
                          : entry.entry.reach == FsReach::children ? below == 1
                                                                   : below >= 1;
    if (admitted && (best == nullptr || entry.key.size() > best->key.size())) best = &entry;
  }
  if (best == nullptr) return make_error("forbidden path: " + display(path));
  std::string rest;
  for (std::size_t at = best->key.size() - 1; at < names.size(); ++at) {
    if (!rest.empty()) rest += '\\';
    rest += names[at];
  }
  return FsScopeMatch{best->entry.path, path_from_utf8(rest), nullptr};
}

}  // namespace weft
