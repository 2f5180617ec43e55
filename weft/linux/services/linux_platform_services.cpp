// The Linux platform services: each method hands over to the file that does the work.
#include <cstdlib>

#include "files.h"
#include "inotify_watcher.h"
#include "known_folders.h"
#include "linux_services.h"
#include "weft/native_services.h"
#include "weft/text.h"

namespace weft {
namespace {

// Holds no state: every override forwards to a free function, so one shared instance can serve all
// callers.
class LinuxPlatformServices final : public PlatformServices {
 public:
  Status read_whole_file(const std::filesystem::path& path, FileContentSink& sink) const override {
    return weft::read_whole_file(path, sink);
  }
  Result<FolderWatcher> create_folder_watcher(FolderChangeHandler handler) const override {
    // The handler is moved into the watcher, which calls it on the watcher's own reading thread.
    return linux_services::create_inotify_watcher(std::move(handler));
  }
  // Reads the environment and user-dirs.dirs afresh on each call; nothing is cached.
  std::optional<std::filesystem::path> pictures_folder() const override { return resolve_pictures_folder(); }
  // Linux keeps the environment as bytes; only UTF-8 is text.
  std::optional<std::string> environment_text(std::string_view name) const override {
    // getenv needs a NUL-terminated name, so the view is first copied into a string.
    const char* value = std::getenv(std::string(name).c_str());
    // An unset variable and one whose bytes are not valid UTF-8 both give nothing, so a caller
    // cannot tell them apart.
    if (value == nullptr || !check_utf8(value)) return std::nullopt;
    return std::string(value);
  }
  // Gives the same name as weft::platform_name in platform_name_linux.cpp.
  std::string_view platform_name() const override { return "linux"; }
  OsInfo os_info() const override { return linux_services::read_os_info(); }
  std::optional<std::string> user_locale() const override { return linux_services::read_user_locale(); }
  std::vector<std::string> process_arguments() const override { return linux_services::read_process_arguments(); }
  Result<std::filesystem::path> program_path() const override { return linux_services::running_program_path(); }
  Status start_program(const std::filesystem::path& program, const std::vector<std::string>& args) const override {
    return linux_services::start_program(program, args);
  }
  std::string update_target() const override { return linux_services::current_update_target(); }
  Status install_update(const Updater& updater, const VerifiedUpdate& update) const override {
    return linux_services::install_update(updater, update);
  }
  std::string to_lowercase_text(std::string_view text) const override {
    return linux_services::to_lowercase_text(text);
  }
  bool is_unicode_alphanumeric(char32_t code_point) const override {
    return linux_services::is_unicode_alphanumeric(code_point);
  }
  std::string path_to_text(const std::filesystem::path& path) const override {
    return linux_services::path_to_text_lossy(path);
  }
  std::optional<std::filesystem::path> base_directory(BaseDirectory directory,
                                                      std::string_view app_identifier) const override {
    return linux_services::resolve_base_directory(directory, app_identifier);
  }
  const FileSystem& file_system() const override { return linux_services::linux_file_system(); }
  Result<RgbaImage> decode_image(std::span<const std::uint8_t> bytes) const override {
    return linux_services::decode_image(bytes);
  }
  Result<std::unique_ptr<NotificationServer>> connect_notification_server(
      NotificationSignalHandler handler) const override {
    return linux_services::connect_notification_server(std::move(handler));
  }
  Status show_items_in_folder(const std::vector<std::filesystem::path>& paths) const override {
    return linux_services::show_items_in_folder(paths);
  }
};

}  // namespace

// The function-local static is built once, in a thread-safe way, on the first call. Every caller
// then shares that one object, which lives until the program exits.
std::shared_ptr<const PlatformServices> native_services() {
  static const auto services = std::make_shared<const LinuxPlatformServices>();
  return services;
}

}  // namespace weft
