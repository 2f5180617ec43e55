// Folders that the desktop names for the user.
#pragma once

#include <filesystem>
#include <optional>

namespace weft {

// The user's Pictures folder: the XDG user directory PICTURES from
// $XDG_CONFIG_HOME/user-dirs.dirs (by default ~/.config/user-dirs.dirs). Where that file names no
// Pictures folder, $HOME/Pictures if that folder exists. Nothing when the home folder is unknown,
// when the entry names the home folder itself (the desktop's way of switching the folder off), or
// when no folder can be found.
std::optional<std::filesystem::path> resolve_pictures_folder();

}  // namespace weft
