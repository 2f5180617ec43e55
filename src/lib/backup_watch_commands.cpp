#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "backup_folder_events.h"
#include "backup_state.h"
#include "page_commands.h"
#include "weft/folder_watcher.h"
#include "weft/text.h"

namespace tessivar {

// The new watch is created and started before the state's mutex is taken, so a failed start
// leaves the running watch alone and nothing waits while the mutex is held.
void cmd_start_backup_watch(weft::Invocation& call) {
  const weft::AppHandle app = call.app();
  BackupState& state = app.state<BackupState>();
  const weft::Result<std::optional<std::string>> folder_argument =
      call.optional_text_argument("folder");
  if (!folder_argument) return call.reject(folder_argument.error().message);

  std::filesystem::path folder;
  std::string folder_text;
  if (*folder_argument) {
    folder = weft::path_from_utf8(**folder_argument);
    folder_text = **folder_argument;
  } else {
    const std::optional<std::filesystem::path> pictures = app.services().pictures_folder();
    if (!pictures) return call.reject("Could not resolve a folder to watch");
    folder = *pictures;
    folder_text = app.services().path_to_text(*pictures);
  }

  weft::Result<weft::FolderWatcher> watcher = app.services().create_folder_watcher(
      [app](const weft::FolderNotification& notification) {
        on_backup_folder_event(app, notification);
      });
  if (!watcher) return call.reject("watcher init: " + watcher.error().message);
  if (const weft::Status watching = watcher->watch(folder); !watching) {
    return call.reject("watch " + folder_text + ": " + watching.error().message);
  }

  {
    std::lock_guard lock(state.mutex);
    state.watcher.reset();
    state.watcher.emplace(std::move(watcher).value());
  }
  call.resolve(weft::Json(folder_text));
}

void cmd_stop_backup_watch(weft::Invocation& call) {
  BackupState& state = call.app().state<BackupState>();
  {
    std::lock_guard lock(state.mutex);
    state.watcher.reset();
  }
  call.resolve(nullptr);
}

}  // namespace tessivar
