// The Linux halves of the platform services, one file each; LinuxPlatformServices puts them
// behind the PlatformServices interface. Private to weft/linux/services and its tests.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "weft/base_directory.h"
#include "weft/file_system.h"
#include "weft/platform_services.h"
#include "weft/result.h"

namespace weft::linux_services {

// process_linux.cpp
std::vector<std::string> read_process_arguments();
// The file this process's program was started from: a restart starts that file again and an
// update replaces it, so a program replaced in the meantime is the one that runs.
Result<std::filesystem::path> running_program_path();
Status start_program(const std::filesystem::path& program, const std::vector<std::string>& args);

// os_info_linux.cpp
OsInfo read_os_info();
// user_locale_linux.cpp: the locale of the environment's LC_ALL, LC_MESSAGES or LANG.
std::optional<std::string> read_user_locale();
// A POSIX locale name ("en_US.UTF-8", "de_DE@euro", "fr") as a tag ("en-US", "de-DE", "fr");
// nothing for "C", "POSIX" and names of any other shape.
std::optional<std::string> locale_tag_from_posix(std::string_view name);

// updater_target_linux.cpp
std::string current_update_target();
// updater_install_linux.cpp: the package is the new program (an ELF executable, such as an
// AppImage); the file is replaced atomically and the running process goes on unchanged until
// it restarts.
Status install_update(const Updater& updater, const VerifiedUpdate& update);

// unicode_text_linux.cpp: glibc's built-in C.UTF-8 tables, never the user's locale.
std::string to_lowercase_text(std::string_view text);
bool is_unicode_alphanumeric(char32_t code_point);
std::string path_to_text_lossy(const std::filesystem::path& path);

// file_manager_dbus.cpp: org.freedesktop.FileManager1.ShowItems on the session bus.
Status show_items_in_folder(const std::vector<std::filesystem::path>& paths);
// notification_server_dbus.cpp: the freedesktop notification service on the session bus.
Result<std::unique_ptr<NotificationServer>> connect_notification_server(NotificationSignalHandler handler);

// image_decoder_pixbuf.cpp
Result<RgbaImage> decode_image(std::span<const std::uint8_t> bytes);

// base_directories_xdg.cpp
std::optional<std::filesystem::path> resolve_base_directory(BaseDirectory directory, std::string_view app_identifier);
// file_system_linux.cpp
const FileSystem& linux_file_system();

}  // namespace weft::linux_services
