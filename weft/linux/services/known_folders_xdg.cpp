/*
 * Finds the user's home folder and XDG folders. Home comes from $HOME or the password database,
 * and a base folder from its variable. A user directory comes from reading user-dirs.dirs line by
 * line: read_user_dirs_entry scans for the key, and parse_entry_value unquotes the value and
 * expands a leading $HOME. The public resolvers then answer nothing for an entry that names the
 * home folder itself. Paths taken from the environment, the password database or the file pass
 * through without_trailing_slashes, so a stray slash does not spoil comparisons.
 */
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <system_error>

#include "known_folders.h"

namespace weft {
namespace {

namespace fs = std::filesystem;

// Strips trailing slashes but keeps a lone root: "/home/ann//" becomes "/home/ann", while "/"
// stays "/".
fs::path without_trailing_slashes(std::string native) {
  while (native.size() > 1 && native.back() == '/') native.pop_back();
  return fs::path(std::move(native));
}

}  // namespace

std::optional<fs::path> home_folder() {
  // An empty $HOME counts as unset and falls through to the password database.
  if (const char* home = std::getenv("HOME"); home && *home) return without_trailing_slashes(home);
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf answers -1 when it knows no limit, and 16384 bytes are used then; any failed lookup
  // gives nothing.
  std::string buffer(size > 0 ? static_cast<std::size_t>(size) : 16384, '\0');
  passwd entry{};
  passwd* found = nullptr;
  // Success needs a zero return, a found entry and a non-empty home field; getpwuid_r returns 0
  // with found left null when the user has no entry.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_dir && *found->pw_dir) {
    return without_trailing_slashes(found->pw_dir);
  }
  return std::nullopt;
}

fs::path xdg_base_folder(const char* variable, const fs::path& home, const fs::path& fallback) {
  // A relative value is invalid and ignored, as the base-directory rules say.
  if (const char* value = std::getenv(variable); value && *value == '/') return without_trailing_slashes(value);
  return home / fallback;
}

namespace {

fs::path config_folder(const fs::path& home) { return xdg_base_folder("XDG_CONFIG_HOME", home, ".config"); }

// The value of a `XDG_<NAME>_DIR="..."` line: shell quoting, with "$HOME/" or "/" first.
std::optional<fs::path> parse_entry_value(std::string_view value, const fs::path& home) {
  // The value must open with a double quote and hold at least one more character, so an unquoted
  // XDG_PICTURES_DIR=$HOME/Pics is refused.
  if (value.size() < 2 || value.front() != '"') return std::nullopt;
  value.remove_prefix(1);
  std::string text;
  bool closed = false;
  for (std::size_t i = 0; i < value.size(); ++i) {
    // A backslash takes the next character literally, so "\"" adds a quote instead of closing the
    // value.
    if (value[i] == '\\' && i + 1 < value.size()) {
      text += value[++i];
    } else if (value[i] == '"') {
      // Anything after the closing quote is ignored.
      closed = true;
      break;
    } else {
      text += value[i];
    }
  }
  // A value whose quote never closes rejects the whole line.
  if (!closed) return std::nullopt;

  fs::path folder;
  constexpr std::string_view home_prefix = "$HOME";
  // $HOME counts only as a whole word: "$HOME/Pictures" gives home + "/Pictures" and "$HOME" alone
  // gives home, but "$HOMEX" is refused because it is not absolute.
  if (text.compare(0, home_prefix.size(), home_prefix) == 0 &&
      (text.size() == home_prefix.size() || text[home_prefix.size()] == '/')) {
    folder = home.native() + text.substr(home_prefix.size());
  } else if (!text.empty() && text.front() == '/') {
    folder = text;
  } else {
    return std::nullopt;
  }
  return without_trailing_slashes(folder.native());
}

// present is set only once a line with the key has parsed, and folder then always holds a value.
struct UserDirsEntry {
  bool present = false;
  std::optional<fs::path> folder;
};

UserDirsEntry read_user_dirs_entry(const fs::path& file, const fs::path& home, std::string_view name) {
  // A file that cannot be opened reads as no lines, so the entry comes back absent.
  std::ifstream input(file);
  UserDirsEntry entry;
  const std::string key = "XDG_" + std::string(name) + "_DIR=";
  for (std::string line; std::getline(input, line);) {
    std::string_view rest = line;
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
    // Leading blanks are skipped; a commented line starts with '#' and so never matches the key.
    if (rest.substr(0, key.size()) != key) continue;
    // A later line wins, as it would when the file is sourced by a shell.
    const std::optional<fs::path> folder = parse_entry_value(rest.substr(key.size()), home);
    // A line whose value fails to parse leaves any earlier entry in place.
    if (folder) entry = {true, folder};
  }
  return entry;
}

bool same_folder(const fs::path& a, const fs::path& b) {
  std::error_code error;
  // Equal text short-cuts the check. Otherwise equivalent compares the files themselves, so a
  // symbolic link to home also counts, and any error, such as a missing folder, counts as
  // different.
  return a == b || fs::equivalent(a, b, error);
}

}  // namespace

std::optional<fs::path> resolve_pictures_folder() {
  const std::optional<fs::path> home = home_folder();
  if (!home) return std::nullopt;

  const UserDirsEntry entry = read_user_dirs_entry(config_folder(*home) / "user-dirs.dirs", *home, "PICTURES");
  if (entry.present) {
    if (same_folder(*entry.folder, *home)) return std::nullopt;
    return entry.folder;
  }

  // Unlike resolve_user_directory, this fallback is handed out only when it exists as a folder.
  const fs::path fallback = *home / "Pictures";
  std::error_code error;
  if (fs::is_directory(fallback, error)) return fallback;
  return std::nullopt;
}

std::optional<fs::path> resolve_user_directory(std::string_view name, const fs::path& fallback) {
  const std::optional<fs::path> home = home_folder();
  if (!home) return std::nullopt;
  const UserDirsEntry entry = read_user_dirs_entry(config_folder(*home) / "user-dirs.dirs", *home, name);
  if (entry.present) {
    if (same_folder(*entry.folder, *home)) return std::nullopt;
    return entry.folder;
  }
  // Here the fallback is handed out even when no such folder exists.
  return *home / fallback;
}

}  // namespace weft
