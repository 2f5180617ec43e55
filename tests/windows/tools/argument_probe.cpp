// A program for the process and installer tests to start: it writes its arguments after its own
// name, as the C run time parsed them, each as UTF-8 ended by a NUL byte, to the file that the
// environment variable WEFT_PROBE_RECORD names.
#include <windows.h>

#include <string>

int wmain(int argc, wchar_t** argv) {
  wchar_t record[MAX_PATH];
  const DWORD length = GetEnvironmentVariableW(L"WEFT_PROBE_RECORD", record, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return 2;
  std::string out;
  for (int i = 1; i < argc; ++i) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, text.data(), size, nullptr, nullptr);
    out += text;  // the converted text keeps its end mark
  }
  // Written under another name and renamed, so that a reader never sees half of it.
  const std::wstring partial = std::wstring(record) + L".partial";
  const HANDLE file = CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 3;
  DWORD written = 0;
  const BOOL ok = WriteFile(file, out.data(), static_cast<DWORD>(out.size()), &written, nullptr);
  CloseHandle(file);
  return ok && MoveFileExW(partial.c_str(), record, MOVEFILE_REPLACE_EXISTING) ? 0 : 4;
}
