// Folders that the desktop names for the user.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace weft {

// The user's Pictures folder: the XDG user directory PICTURES from
// $XDG_CONFIG_HOME/user-dirs.dirs (by default ~/.config/user-dirs.dirs). Where that file names no
// Pictures folder, $HOME/Pictures if that folder exists. Nothing when the home folder is unknown,
// when the entry names the home folder itself (the desktop's way of switching the folder off), or
// when no folder can be found.
std::optional<std::filesystem::path> resolve_pictures_folder();

// The user's home folder: $HOME, else the password database's entry.
std::optional<std::filesystem::path> home_folder();
// An XDG base folder: the variable's value when it is an absolute path, else home / fallback.
std::filesystem::path xdg_base_folder(const char* variable, const std::filesystem::path& home,
                                      const std::filesystem::path& fallback);
// An XDG user directory by its user-dirs.dirs name ("DOWNLOAD", "MUSIC"); where the file names
// none, home / fallback, whether it exists or not. Nothing when the home folder is unknown or the
// entry names the home folder itself.
std::optional<std::filesystem::path> resolve_user_directory(std::string_view name, const std::filesystem::path& fallback);

}  // namespace weft
