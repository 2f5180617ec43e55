// Helpers of the Windows tests: a fresh folder under the temporary folder, small file writes,
// and the one question the tests ask of the system they run on, whether it is wine.
#pragma once

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace windows_test {

class ScratchFolder {
 public:
  ScratchFolder() {
    wchar_t temporary[MAX_PATH + 1];
    const std::filesystem::path base(std::wstring(temporary, GetTempPathW(MAX_PATH + 1, temporary)));
    for (unsigned attempt = 0;; ++attempt) {
      path_ = base / (L"weft-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(attempt));
      if (CreateDirectoryW(path_.c_str(), nullptr)) break;
      if (GetLastError() != ERROR_ALREADY_EXISTS) std::abort();
    }
    // The folder as the system names it, so that it compares equal to the paths reported back.
    path_ = std::filesystem::canonical(path_);
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::wstring_view name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

inline void write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Wine answers to a name that Windows does not have.
inline bool running_under_wine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace windows_test
