#include "windows_services.h"

namespace weft::windows_services {
namespace {

// GetVersionEx answers what the program's manifest claims to support; RtlGetVersion tells the
// truth. It is looked up at run time because the import libraries do not all name it.
std::string system_version() {
  using RtlGetVersion = LONG(WINAPI*)(OSVERSIONINFOW*);
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  const auto query = ntdll ? reinterpret_cast<RtlGetVersion>(
                                 reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")))
                           : nullptr;
  OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof version;
  if (query == nullptr || query(&version) != 0) return "Unknown";
  return std::to_string(version.dwMajorVersion) + "." + std::to_string(version.dwMinorVersion) + "." +
         std::to_string(version.dwBuildNumber);
}

}  // namespace

OsInfo read_os_info() {
  return OsInfo{
      .eol = "\r\n",
      .os_type = "windows",
      .platform = "windows",
      .family = "windows",
      .version = system_version(),
#if defined(__x86_64__)
      .arch = "x86_64",
#elif defined(__aarch64__)
      .arch = "aarch64",
#else
#error "no architecture name for this processor"
#endif
      .exe_extension = "exe",
  };
}

}  // namespace weft::windows_services
