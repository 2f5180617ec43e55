/*
 * Turns a Win32 error code into an Error that holds the system's message, converted to UTF-8, or
 * "Unknown error" when the system gives none, together with the code itself.
 */
#include "windows_services.h"

namespace weft::windows_services {

Error describe_os_error(DWORD code) {
  wchar_t* message = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr,
      code, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
  std::string text = length > 0 ? narrow_lossy(std::wstring_view(message, length)) : "Unknown error";
  LocalFree(message);
  return os_error(text, static_cast<int>(code));
}

Error last_os_error() { return describe_os_error(GetLastError()); }

}  // namespace weft::windows_services
