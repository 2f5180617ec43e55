// The base directories as Windows names them: the user's known folders, the temporary folder, the
// program's own folder, and the application's identifier below the roaming and the local
// application-data folders for the APP ones.
#include "windows_services.h"

#include <knownfolders.h>

namespace weft::windows_services {
namespace {

namespace fs = std::filesystem;

std::optional<fs::path> temporary_folder() {
  wchar_t folder[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  if (length == 0 || length > MAX_PATH) return std::nullopt;
  fs::path path(std::wstring(folder, length));
  // The system's answer ends with a separator.
  return path.has_filename() ? path : path.parent_path();
}

std::optional<fs::path> below(std::optional<fs::path> folder, const fs::path& rest) {
  if (!folder) return std::nullopt;
  return *folder / rest;
}

}  // namespace

std::optional<fs::path> resolve_base_directory(BaseDirectory directory, std::string_view app_identifier) {
  using enum BaseDirectory;
  // The identifier is the application's own text (a reverse domain name), which is valid UTF-8.
  const std::optional<std::wstring> app = widen(app_identifier);
  if (!app) return std::nullopt;
  switch (directory) {
    case audio: return known_folder(FOLDERID_Music);
    case cache: return known_folder(FOLDERID_LocalAppData);
    case config: return known_folder(FOLDERID_RoamingAppData);
    case data: return known_folder(FOLDERID_RoamingAppData);
    case local_data: return known_folder(FOLDERID_LocalAppData);
    case document: return known_folder(FOLDERID_Documents);
    case download: return known_folder(FOLDERID_Downloads);
    case picture: return known_folder(FOLDERID_Pictures);
    case public_share: return known_folder(FOLDERID_Public);
    case video: return known_folder(FOLDERID_Videos);
    case desktop: return known_folder(FOLDERID_Desktop);
    case home: return known_folder(FOLDERID_Profile);
    case template_folder: return known_folder(FOLDERID_Templates);
    case temp: return temporary_folder();
    case resource: {
      Result<fs::path> program = running_program_path();
      if (!program) return std::nullopt;
      return program->parent_path();
    }
    case app_config:
    case app_data: return below(known_folder(FOLDERID_RoamingAppData), *app);
    case app_local_data:
    case app_cache: return below(known_folder(FOLDERID_LocalAppData), *app);
    case log: return known_folder(FOLDERID_LocalAppData);
    case app_log: return below(known_folder(FOLDERID_LocalAppData), fs::path(*app) / L"logs");
    // Windows keeps no per-user folder of programs or fonts, and no run-time folder.
    case executable:
    case font:
    case runtime: return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace weft::windows_services
