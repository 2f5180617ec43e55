#include "backup_folder_events.h"

#include <algorithm>
#include <optional>

#include "weft/json.h"
#include "weft/text.h"

namespace tessivar {
namespace {

bool counts_as_changed(weft::ChangeKind kind) {
  switch (kind) {
    case weft::ChangeKind::creation:
    case weft::ChangeKind::modification:
    case weft::ChangeKind::rename_from:
    case weft::ChangeKind::rename_to:
      return true;
    case weft::ChangeKind::removal:
      return false;
  }
  return false;
}

bool has_media_extension(const std::filesystem::path& path, const weft::PlatformServices& services) {
  const std::optional<std::string> extension = weft::path_extension(path);
  if (!extension) return false;
  const std::optional<std::string_view> text = weft::check_utf8(*extension);
  if (!text) return false;
  const std::string lower = services.to_lowercase_text(*text);
  return std::find(backup_media_extensions.begin(), backup_media_extensions.end(), lower) !=
         backup_media_extensions.end();
}

}  // namespace

std::vector<std::string> backup_media_paths(const weft::FolderNotification& notification,
                                            const weft::PlatformServices& services) {
  std::vector<std::string> kept;
  const auto* change = std::get_if<weft::FolderChange>(&notification);
  if (!change || !counts_as_changed(change->kind)) return kept;
  for (const std::filesystem::path& path : change->paths) {
    if (has_media_extension(path, services)) kept.push_back(services.path_to_text(path));
  }
  return kept;
}

void on_backup_folder_event(const weft::AppHandle& app, const weft::FolderNotification& notification) {
  const std::vector<std::string> paths = backup_media_paths(notification, app.services());
  if (paths.empty()) return;
  // Nobody waits for this announcement, so a failed emit has nowhere to go.
  [[maybe_unused]] const weft::Status emitted = app.emit_to_all(backup_new_file_event, weft::Json(paths));
}

}  // namespace tessivar
