// The words of the folder watchers' errors, the same on every platform.
#pragma once

#include <filesystem>
#include <string>

#include "weft/folder_watcher.h"

namespace weft::detail {

inline constexpr const char* changes_lost_message = "Too many changes at once: some were lost";
inline constexpr const char* watched_folder_removed_message = "Watched folder was removed";
inline constexpr const char* watched_folder_moved_message = "Watched folder was moved away";
inline constexpr const char* not_file_or_folder_message = "Input watch path is neither a file nor a directory.";

// The message, then, when the error names paths, " about " and their list as JSON texts:
// `... about ["/x"]`. `path_text` is the platform's path_to_text.
std::string describe_watcher_error(const WatcherError& error, std::string (*path_text)(const std::filesystem::path&));

}  // namespace weft::detail
