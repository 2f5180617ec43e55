#include "windows_path.h"

#include <algorithm>
#include <array>

namespace weft::detail {
namespace {

// The names Windows opens as devices in every folder, whatever follows their first dot. The
// digits include the superscript ones ("COM¹"), which Windows reads as digits here.
constexpr std::array<std::string_view, 6> device_names = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
// These need one digit entry straight after them: "COM1" and "lpt9.txt" are devices, while "COM"
// and "COM10" are not.
constexpr std::array<std::string_view, 2> numbered_device_names = {"COM", "LPT"};
constexpr std::array<std::string_view, 13> device_digits = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9",
                                                            "\xC2\xB9", "\xC2\xB2", "\xC2\xB3"};
constexpr std::string_view clock_device = "CLOCK$";

char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return ascii_upper(x) == ascii_upper(y);
         });
}

bool is_device_name(std::string_view name) {
  // The stem runs to the first dot with trailing spaces trimmed, so "nul .txt" gives "nul", which
  // matches NUL.
  std::string_view stem = name.substr(0, name.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  const auto is = [stem](std::string_view device) { return equals_ignoring_ascii_case(stem, device); };
  if (std::any_of(device_names.begin(), device_names.end(), is) || is(clock_device)) return true;
  if (stem.size() < 4) return false;
  const std::string_view prefix = stem.substr(0, 3);
  // The digit is everything after the third byte, so it must equal one whole entry of
  // device_digits.
  const std::string_view digit = stem.substr(3);
  return std::any_of(numbered_device_names.begin(), numbered_device_names.end(),
                     [prefix](std::string_view device) { return equals_ignoring_ascii_case(prefix, device); }) &&
         std::find(device_digits.begin(), device_digits.end(), digit) != device_digits.end();
}

bool is_drive_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The next name of `rest`, separators before it skipped; empty at the end.
std::string_view take_name(std::string_view& rest) {
  while (!rest.empty() && rest.front() == '\\') rest.remove_prefix(1);
  // find gives npos when no separator is left, and min turns that into the end of the text.
  const std::size_t end = std::min(rest.find('\\'), rest.size());
  const std::string_view name = rest.substr(0, end);
  rest.remove_prefix(end);
  return name;
}

}  // namespace

std::optional<std::string_view> windows_name_refusal(std::string_view name) {
  if (name.empty()) return "an empty name";
  if (name == "." || name == "..") return "a `.` or `..` name";
  if (name.find(':') != std::string_view::npos) return "an alternate data stream";
  // The order of the checks decides which reason comes back: "a:." is reported as a data stream.
  const bool odd_character = std::any_of(name.begin(), name.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x20 || std::string_view("<>\"|?*").find(c) != std::string_view::npos;
  });
  if (odd_character) return "a wildcard or control character";
  if (name.back() == '.' || name.back() == ' ') return "a trailing dot or space";
  if (is_device_name(name)) return "a device name";
  return std::nullopt;
}

std::optional<WindowsPathParts> split_windows_path(std::string_view text) {
  // The text is copied so the slashes can be rewritten. rest views into this copy, and the names
  // are copied out as std::string before it goes away.
  std::string path(text);
  std::replace(path.begin(), path.end(), '/', '\\');
  std::string_view rest = path;
  WindowsPathParts parts;
  if (rest.starts_with("\\\\?\\") || rest.starts_with("\\??\\")) {
    rest.remove_prefix(4);
    if (rest.size() >= 4 && equals_ignoring_ascii_case(rest.substr(0, 4), "UNC\\")) {
      rest.remove_prefix(4);
      parts.unc = true;
    }
  } else if (rest.starts_with("\\\\")) {
    rest.remove_prefix(2);
    parts.unc = true;
  }
  if (parts.unc) {
    const std::string_view server = take_name(rest);
    const std::string_view share = take_name(rest);
    // "\\.\x" fails here, because its server name "." is refused.
    if (server.empty() || share.empty() || windows_name_refusal(server) || windows_name_refusal(share)) {
      return std::nullopt;
    }
    parts.root = "\\\\" + std::string(server) + "\\" + std::string(share);
  } else {
    // "C:x" is relative to the drive's current folder, and "\\?\C:" is the volume itself.
    if (rest.size() < 3 || !is_drive_letter(rest[0]) || rest[1] != ':' || rest[2] != '\\') return std::nullopt;
    // The root keeps only the drive. Removing two characters leaves the separator, which take_name
    // skips, so "c:\" gives root "C:" and no names.
    parts.root = {ascii_upper(rest[0]), ':'};
    rest.remove_prefix(2);
  }
  // Repeated separators yield no empty names: "C:\a\\b" gives a and b.
  for (std::string_view name = take_name(rest); !name.empty(); name = take_name(rest)) {
    if (windows_name_refusal(name)) return std::nullopt;
    parts.names.emplace_back(name);
  }
  return parts;
}

}  // namespace weft::detail
