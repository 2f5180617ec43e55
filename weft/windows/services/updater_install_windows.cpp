#include <cstdio>

#include "update_package.h"
#include "weft/updater.h"
#include "windows_services.h"

#include <shellapi.h>

namespace weft::windows_services {
namespace {

namespace fs = std::filesystem;

// A folder of its own under the user's temporary folder, so that no other program's file is
// overwritten and the installer's name is the one we chose.
Result<fs::path> make_installer_folder() {
  wchar_t temporary[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, temporary);
  if (length == 0 || length > MAX_PATH) return make_error("updater: no temporary folder: " + last_os_error().message);
  const fs::path base(std::wstring(temporary, length));
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    const fs::path folder = base / (L"weft-update-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                                    std::to_wstring(GetTickCount64() + attempt));
    if (CreateDirectoryW(folder.c_str(), nullptr)) return folder;
    if (GetLastError() != ERROR_ALREADY_EXISTS) {
      return make_error("updater: create " + narrow_lossy(folder.native()) + ": " + last_os_error().message);
    }
  }
  return make_error("updater: no free name for the installer's folder");
}

Status write_new_file(const fs::path& path, std::span<const std::uint8_t> bytes) {
  const std::string name = narrow_lossy(path.native());
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return make_error("updater: create " + name + ": " + last_os_error().message);
  while (!bytes.empty()) {
    DWORD written = 0;
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    if (!WriteFile(file, bytes.data(), chunk, &written, nullptr)) {
      const Error failure = last_os_error();
      CloseHandle(file);
      DeleteFileW(path.c_str());
      return make_error("updater: write " + name + ": " + failure.message);
    }
    bytes = bytes.subspan(written);
  }
  if (!CloseHandle(file)) return make_error("updater: write " + name + ": " + last_os_error().message);
  return {};
}

// An MSI property's value is quoted with doubled quotes.
std::wstring msi_property(std::wstring_view name, std::wstring_view value) {
  std::wstring text(name);
  text += L"=\"";
  for (wchar_t c : value) {
    if (c == L'"') text += L'"';
    text += c;
  }
  return text + L'"';
}

// The arguments after the program's own name go to the installer, which starts the new program
// with them; an MSI package takes them as a property.
std::wstring installer_parameters(InstallerKind kind, const fs::path& installer, const Updater& updater) {
  std::vector<std::wstring> passed;
  for (std::size_t i = 1; i < updater.current_exe_args.size(); ++i) {
    passed.push_back(widen(updater.current_exe_args[i]).value_or(L""));
  }
  if (kind == InstallerKind::msi) {
    std::wstring parameters = L"/i " + quote_arguments({installer.native()}) + L" /passive";
    if (!passed.empty()) parameters += L" " + msi_property(L"LAUNCHAPPARGS", quote_arguments(passed));
    return parameters;
  }
  passed.insert(passed.begin(), L"/P");
  return quote_arguments(passed);
}

Status start_installer(InstallerKind kind, const fs::path& installer, const Updater& updater) {
  const std::wstring parameters = installer_parameters(kind, installer, updater);
  const std::wstring file = kind == InstallerKind::msi ? L"msiexec.exe" : installer.native();
  SHELLEXECUTEINFOW execute{};
  execute.cbSize = sizeof execute;
  execute.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  execute.lpVerb = L"open";
  execute.lpFile = file.c_str();
  execute.lpParameters = parameters.c_str();
  execute.nShow = SW_SHOWNORMAL;
  if (!ShellExecuteExW(&execute)) {
    return make_error("updater: cannot start the installer " + narrow_lossy(installer.native()) + ": " +
                      last_os_error().message);
  }
  return {};
}

}  // namespace

// The installer replaces the program, which is still running, so this process ends once the
// installer has started. When it cannot be started, the program goes on and says why: ending
// anyway would leave the user with neither the old program running nor a new one coming.
Status install_update(const Updater& updater, const VerifiedUpdate& update, const std::function<void()>& exit_process) {
  Result<InstallerPackage> package = read_installer_package(update.bytes());
  if (!package) return package.error();
  Result<fs::path> folder = make_installer_folder();
  if (!folder) return folder.error();
  const fs::path installer = *folder / (package->kind == InstallerKind::msi ? L"setup.msi" : L"setup.exe");
  if (Status written = write_new_file(installer, package->installer()); !written) {
    RemoveDirectoryW(folder->c_str());
    return written;
  }
  if (Status started = start_installer(package->kind, installer, updater); !started) {
    DeleteFileW(installer.c_str());
    RemoveDirectoryW(folder->c_str());
    return started;
  }
  if (updater.on_before_exit) updater.on_before_exit();
  exit_process();
  return {};
}

Status install_update(const Updater& updater, const VerifiedUpdate& update) {
  return install_update(updater, update, [] {
    std::fflush(nullptr);
    ExitProcess(0);
  });
}

}  // namespace weft::windows_services
