// The Windows halves of the platform services, one file each; WindowsPlatformServices puts them
// behind the PlatformServices interface. Private to weft/windows/services and its tests.
// Paths and texts cross the Win32 calls as UTF-16; UTF-8 is made only for the interface's texts.
#pragma once

#include <windows.h>
// After windows.h, which they need.
#include <shtypes.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "weft/base_directory.h"
#include "weft/folder_watcher.h"
#include "weft/platform_services.h"
#include "weft/result.h"

namespace weft::windows_services {

// wide_text_windows.cpp: wchar_t is a UTF-16 unit on Windows.
std::optional<std::wstring> widen(std::string_view utf8);
std::optional<std::string> narrow(std::wstring_view utf16);
std::string narrow_lossy(std::wstring_view utf16);

// os_error_windows.cpp: the system's message for the code, then " (os error N)".
Error describe_os_error(DWORD code);
Error last_os_error();

// read_whole_file_windows.cpp: opened for reading while others may read, write and delete it.
// Only files on disk are read; a console, pipe or device is refused without waiting on it.
Status read_whole_file(const std::filesystem::path& path, FileContentSink& sink);

// file_system_windows.cpp: paths opened beneath the folder the fs scope admitted them in.
const FileSystem& windows_file_system();

// known_folders_windows.cpp: nothing when the system names no such folder for the user.
std::optional<std::filesystem::path> known_folder(const KNOWNFOLDERID& id);

// base_directories_windows.cpp: the folder a page's base directory names on Windows.
std::optional<std::filesystem::path> resolve_base_directory(BaseDirectory directory, std::string_view app_identifier);

// environment_windows.cpp: the value when it is set and valid Unicode, as UTF-8.
std::optional<std::string> read_environment_text(std::string_view name);

// os_info_windows.cpp
OsInfo read_os_info();
// user_locale_windows.cpp: the user's default locale as a BCP-47 tag.
std::optional<std::string> read_user_locale();

// process_windows.cpp
std::vector<std::string> read_process_arguments();
Result<std::filesystem::path> running_program_path();
Status start_program(const std::filesystem::path& program, const std::vector<std::string>& args);
// The command line whose parsing by the C run time gives back exactly these arguments, the
// program name first.
std::wstring quote_command_line(const std::vector<std::wstring>& args);
// The same for arguments alone, as the parameters of a program started through the shell.
std::wstring quote_arguments(const std::vector<std::wstring>& args);

// updater_target_windows.cpp
std::string current_update_target();
// updater_install_windows.cpp
// The installer is started in its passive mode; once it runs, the updater's before-exit hook runs
// and then `exit_process`, which does not return in the product.
Status install_update(const Updater& updater, const VerifiedUpdate& update);
Status install_update(const Updater& updater, const VerifiedUpdate& update, const std::function<void()>& exit_process);

// unicode_text_windows.cpp: the system's tables for the invariant locale, never the user's.
std::string to_lowercase_text(std::string_view text);
bool is_unicode_alphanumeric(char32_t code_point);

// folder_watcher_windows.cpp: ReadDirectoryChangesW on its own thread.
Result<FolderWatcher> create_directory_watcher(FolderChangeHandler handler);

}  // namespace weft::windows_services
