#include "windows_services.h"

#include <shlobj.h>

namespace weft::windows_services {

std::optional<std::filesystem::path> known_folder(const KNOWNFOLDERID& id) {
  wchar_t* folder = nullptr;
  const HRESULT result = SHGetKnownFolderPath(id, 0, nullptr, &folder);
  std::optional<std::filesystem::path> found;
  if (SUCCEEDED(result) && folder != nullptr && *folder != L'\0') found = std::filesystem::path(folder);
  // The buffer is the caller's to free, also when the call fails.
  CoTaskMemFree(folder);
  return found;
}

}  // namespace weft::windows_services
