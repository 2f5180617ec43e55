// Windows path texts read the way Windows reads them, in portable code: the fs scope compares
// paths by these rules when it guards a Windows system, and the Windows file system refuses the
// same names before it opens anything. Texts are UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace weft::detail {

// An absolute path split into its root and its names.
struct WindowsPathParts {
  // "C:" (the letter in upper case) or "\\server\share" as written.
  std::string root;
  bool unc = false;
  std::vector<std::string> names;
};

// "\" and "/" both separate names; the "\\?\" and "\\?\UNC\" forms are read as the paths they
// name. Nothing for a path that is not absolute ("C:x", "\x", "x"), for the device namespace
// ("\\.\", "\\?\GLOBALROOT") and for a path with a name that windows_name_refusal refuses.
std::optional<WindowsPathParts> split_windows_path(std::string_view text);

// Why Windows would not take `name` as a plain entry of its folder, or nothing when it would:
// "." and "..", an alternate data stream ("name:stream"), a device name with or without an
// extension ("NUL", "com1.txt"), a trailing dot or space (which Windows drops), a wildcard or
// control character, the empty name.
std::optional<std::string_view> windows_name_refusal(std::string_view name);

}  // namespace weft::detail
