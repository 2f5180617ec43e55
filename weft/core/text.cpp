/*
 * Text helpers for paths and UTF-8: the extension of a path's last component, a whole-string UTF-8
 * check, and conversion of UTF-8 text to a filesystem path. Where paths use wide characters, that
 * conversion first replaces invalid sequences and then goes through UTF-16.
 */
#include "weft/text.h"

#include <type_traits>

#include "utf16.h"
#include "utf8.h"

namespace weft {

std::optional<std::string> path_extension(const std::filesystem::path& path) {
  // The generic form separates with "/" on every system.
  const std::string generic = path.generic_string();
  std::string_view text = generic;
  while (text.size() > 1 && text.back() == '/') text.remove_suffix(1);
  const std::size_t slash = text.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? text : text.substr(slash + 1);
  if (name == "." || name == "..") return std::nullopt;
  const std::size_t dot = name.rfind('.');
  // A leading dot marks a hidden name, not an extension, so ".bashrc" gives none. Only the last
  // dot counts: "a.tar.gz" gives "gz", and "name." gives an empty extension.
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return std::string(name.substr(dot + 1));
}

std::optional<std::string_view> check_utf8(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    const detail::Utf8Sequence decoded = detail::decode_utf8_at(bytes, at);
    if (!decoded.valid) return std::nullopt;
    at += decoded.length;
  }
  return bytes;
}

std::filesystem::path path_from_utf8(std::string_view text) {
  if constexpr (std::is_same_v<std::filesystem::path::value_type, char>) {
    return std::filesystem::path(std::string(text));
  } else {
    std::string valid;
    for (std::size_t at = 0; at < text.size();) {
      const detail::Utf8Sequence decoded = detail::decode_utf8_at(text, at);
      // Each invalid sequence is replaced by a fixed three-byte sequence, so the UTF-16 conversion
      // below sees valid input. If that conversion still fails, value_or yields an empty path.
      if (decoded.valid) valid.append(text.substr(at, decoded.length));
      else valid += "\xEF\xBF\xBD";
      at += decoded.length;
    }
    const std::u16string units = detail::utf8_to_utf16(valid).value_or(std::u16string());
    return std::filesystem::path(std::wstring(units.begin(), units.end()));
  }
}

}  // namespace weft
