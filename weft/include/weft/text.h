// Text helpers for paths and names: extensions and UTF-8 checks. The rules that need the
// system's Unicode tables (lower case, the path's text) are PlatformServices'.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace weft {

// The bytes of the path's last component after its last "."; nothing when that component has no
// ".", when its only "." is its first character, and for "." and "..". "photo." has the empty
// extension.
std::optional<std::string> path_extension(const std::filesystem::path& path);

// The text itself when it is valid UTF-8 (no overlong forms, no surrogates, nothing beyond
// U+10FFFF), else nothing.
std::optional<std::string_view> check_utf8(std::string_view bytes);

// The path that UTF-8 text names: its bytes as they are where paths are bytes, its characters
// where paths are UTF-16 (each invalid sequence then read as U+FFFD). A path built straight from
// a narrow text would take each byte for a character of the system's code page there.
std::filesystem::path path_from_utf8(std::string_view text);

}  // namespace weft
