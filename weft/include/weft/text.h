// Text helpers for paths and names: extensions, UTF-8 checks, Unicode lower case.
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

// Every character mapped to lower case by the Unicode rules, the same in every locale. Bytes that
// are not valid UTF-8 are copied unchanged.
std::string to_lowercase_text(std::string_view text);

// The path as UTF-8 text, each invalid sequence replaced by U+FFFD.
std::string path_to_text_lossy(const std::filesystem::path& path);

}  // namespace weft
