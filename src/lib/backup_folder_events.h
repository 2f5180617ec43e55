// The backup watch's change handler: picks photos and videos out of the watcher's notifications
// and announces their paths to the pages.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "weft/app.h"
#include "weft/folder_watcher.h"
#include "weft/platform_services.h"

namespace tessivar {

inline constexpr std::string_view backup_new_file_event = "tessivar://backup/new-file";

// Compared with a path's lower-cased extension; "tiff" but not "tif", and no raw camera formats.
inline constexpr std::array<std::string_view, 15> backup_media_extensions = {
    "jpg", "jpeg", "png", "heic", "heif", "gif", "webp", "tiff",
    "bmp", "mp4", "mov",  "m4v",  "avi",  "mkv", "webm",
};

// The texts of the notification's media paths, in its order. Errors, removals and paths of other
// kinds give none; both names of a rename count as changed.
std::vector<std::string> backup_media_paths(const weft::FolderNotification& notification,
                                            const weft::PlatformServices& services);

// Emits `backup_new_file_event` with the media paths to every listener, when there are any.
// Runs on the watcher's thread; every failure is ignored, as nobody waits for an answer.
void on_backup_folder_event(const weft::AppHandle& app, const weft::FolderNotification& notification);

}  // namespace tessivar
