// The platform's services that need no display: files, the folder watcher, known folders, the
// system's values, process start, update install and the text rules that depend on the system.
// One implementation per platform folder (weft/linux/services, weft/windows/services), chosen in
// CMake and handed to the builder with the backend; tests may substitute their own.
// Every method is thread-safe.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "weft/base_directory.h"
#include "weft/desktop_notifications.h"
#include "weft/file_content_sink.h"
#include "weft/file_system.h"
#include "weft/folder_watcher.h"
#include "weft/image.h"
#include "weft/result.h"

namespace weft {

struct Updater;
class VerifiedUpdate;

// The operating-system values the "os" facility hands to every page.
struct OsInfo {
  std::string eol;
  std::string os_type;
  std::string platform;
  std::string family;
  std::string version;  // "Unknown" when the system cannot say
  std::string arch;
  std::string exe_extension;
};

class PlatformServices {
 public:
  virtual ~PlatformServices() = default;

  // The file's whole content, read until the system reports its end, handed to `sink` as it is
  // read. Only regular files are read; errors are worded as the system words them, with the
  // "(os error N)" number, or are the sink's own.
  virtual Status read_whole_file(const std::filesystem::path& path, FileContentSink& sink) const = 0;
  // A recursive watcher with its own thread; it watches nothing until FolderWatcher::watch.
  virtual Result<FolderWatcher> create_folder_watcher(FolderChangeHandler handler) const = 0;

  // The user's Pictures folder; nothing when the desktop names none.
  virtual std::optional<std::filesystem::path> pictures_folder() const = 0;
  // An environment variable's value, when it is set and valid Unicode (as UTF-8).
  virtual std::optional<std::string> environment_text(std::string_view name) const = 0;

  // The running operating system as pages name it ("linux", "windows").
  virtual std::string_view platform_name() const = 0;
  virtual OsInfo os_info() const = 0;
  // A BCP-47 tag ("en-US"); nothing when the system names no locale of a language.
  virtual std::optional<std::string> user_locale() const = 0;

  // The process's command-line arguments, the program path first.
  virtual std::vector<std::string> process_arguments() const = 0;
  // The file this process's program was started from.
  virtual Result<std::filesystem::path> program_path() const = 0;
  // Starts the program as a new process beside this one, with this process's environment and
  // standard streams and none of its other open files.
  virtual Status start_program(const std::filesystem::path& program, const std::vector<std::string>& args) const = 0;

  // The release manifest's key for the running system ("linux-x86_64").
  virtual std::string update_target() const = 0;
  // Puts a package whose signature has been checked in place of the program.
  virtual Status install_update(const Updater& updater, const VerifiedUpdate& update) const = 0;

  // Every character in lower case by the Unicode rules, the same in every locale; bytes that are
  // not valid UTF-8 are copied unchanged.
  virtual std::string to_lowercase_text(std::string_view text) const = 0;
  virtual bool is_unicode_alphanumeric(char32_t code_point) const = 0;
  // The path as UTF-8 text, each invalid sequence replaced by U+FFFD.
  virtual std::string path_to_text(const std::filesystem::path& path) const = 0;

  // The page's file system: base directories and files opened beneath a scope's folder.
  // The folder a base directory names here; the application's own folders ($APPDATA, ...) are
  // named by `app_identifier`. Nothing where the system has no such folder.
  virtual std::optional<std::filesystem::path> base_directory(BaseDirectory directory,
                                                              std::string_view app_identifier) const {
    (void)directory;
    (void)app_identifier;
    return std::nullopt;
  }
  virtual const FileSystem& file_system() const { return unsupported_file_system(); }

  // A PNG, JPEG or ICO picture (and what else the platform reads) as RGBA; pictures of more than
  // max_image_pixels are refused before they are decoded.
  virtual Result<RgbaImage> decode_image(std::span<const std::uint8_t> bytes) const {
    (void)bytes;
    return make_error("decoding images is not supported on this platform");
  }

  // Desktop notifications.
  // A connection of its own to the desktop's notification server, whose reports go to
  // `handler`; an error when no server runs. Platforms without one keep this answer.
  virtual Result<std::unique_ptr<NotificationServer>> connect_notification_server(
      NotificationSignalHandler handler) const {
    static_cast<void>(handler);
    return make_error("desktop notifications are not supported on this platform");
  }

  // Shows the files or folders (absolute paths) selected in the desktop's file manager; an
  // error when none offers to.
  virtual Status show_items_in_folder(const std::vector<std::filesystem::path>& paths) const {
    static_cast<void>(paths);
    return make_error("showing items in their folder is not supported on this platform");
  }
};

}  // namespace weft
