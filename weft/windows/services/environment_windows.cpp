#include "windows_services.h"

namespace weft::windows_services {

// Windows keeps the environment as UTF-16; a value with an unpaired surrogate is not text.
std::optional<std::string> read_environment_text(std::string_view name) {
  const std::optional<std::wstring> wide_name = widen(name);
  if (!wide_name || wide_name->empty() || wide_name->find(L'\0') != std::wstring::npos) return std::nullopt;
  std::wstring value(64, L'\0');
  for (;;) {
    SetLastError(ERROR_SUCCESS);
    const DWORD length = GetEnvironmentVariableW(wide_name->c_str(), value.data(), static_cast<DWORD>(value.size()));
    // An empty value is set too; only the error code tells it from a missing variable.
    if (length == 0) {
      if (GetLastError() == ERROR_SUCCESS) return std::string();
      return std::nullopt;
    }
    if (length < value.size()) {
      value.resize(length);
      return narrow(value);
    }
    // Too small: the answer is the size needed with the end mark; the value may grow meanwhile.
    value.resize(length);
  }
}

}  // namespace weft::windows_services
