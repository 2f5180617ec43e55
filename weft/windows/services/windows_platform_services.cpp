// The Windows platform services: each method hands over to the file that does the work.

#include "weft/native_services.h"
#include "windows_services.h"

#include <knownfolders.h>

namespace weft {
namespace {

// Holds no state of its own. Each call gives exactly the result and errors of the windows_services
// function it calls. platform_name answers with a constant.
class WindowsPlatformServices final : public PlatformServices {
 public:
  Status read_whole_file(const std::filesystem::path& path, FileContentSink& sink) const override {
    return windows_services::read_whole_file(path, sink);
  }
  Result<FolderWatcher> create_folder_watcher(FolderChangeHandler handler) const override {
    // The watcher comes from the ReadDirectoryChangesW-based directory watcher. The handler is
    // moved into it.
    return windows_services::create_directory_watcher(std::move(handler));
  }
  std::optional<std::filesystem::path> pictures_folder() const override {
    // Nothing is returned when the system names no Pictures folder for the user.
    return windows_services::known_folder(FOLDERID_Pictures);
  }
  std::optional<std::filesystem::path> base_directory(BaseDirectory directory,
                                                      std::string_view app_identifier) const override {
    return windows_services::resolve_base_directory(directory, app_identifier);
  }
  // Hands out the one file-system object kept by windows_services. It is returned by reference,
  // not copied.
  const FileSystem& file_system() const override { return windows_services::windows_file_system(); }
  std::optional<std::string> environment_text(std::string_view name) const override {
    return windows_services::read_environment_text(name);
  }
  // This is the same name read_os_info puts in its platform field.
  std::string_view platform_name() const override { return "windows"; }
  OsInfo os_info() const override { return windows_services::read_os_info(); }
  std::optional<std::string> user_locale() const override { return windows_services::read_user_locale(); }
  std::vector<std::string> process_arguments() const override { return windows_services::read_process_arguments(); }
  Result<std::filesystem::path> program_path() const override { return windows_services::running_program_path(); }
  Status start_program(const std::filesystem::path& program, const std::vector<std::string>& args) const override {
    return windows_services::start_program(program, args);
  }
  // The target is fixed when the program is compiled, so it does not depend on the system it runs
  // on.
  std::string update_target() const override { return windows_services::current_update_target(); }
  Status install_update(const Updater& updater, const VerifiedUpdate& update) const override {
    return windows_services::install_update(updater, update);
  }
  std::string to_lowercase_text(std::string_view text) const override {
    return windows_services::to_lowercase_text(text);
  }
  bool is_unicode_alphanumeric(char32_t code_point) const override {
    return windows_services::is_unicode_alphanumeric(code_point);
  }
  std::string path_to_text(const std::filesystem::path& path) const override {
    // The conversion is lossy, so the text is for showing and may not name the same file again.
    return windows_services::narrow_lossy(path.native());
  }
};

}  // namespace

std::shared_ptr<const PlatformServices> native_services() {
  // Made once, on the first call, with thread-safe static initialisation. Every caller then shares
  // this one instance.
  static const auto services = std::make_shared<const WindowsPlatformServices>();
  return services;
}

}  // namespace weft
