/*
 * Converts between UTF-8 bytes and UTF-16 units. The UTF-8 side uses decode_utf8_at and
 * append_utf8, and the UTF-16 side uses decode_utf16_at, which pairs surrogates. The strict
 * directions give nothing at the first invalid input, while the lossy one replaces each unpaired
 * surrogate and carries on.
 */
#include "utf16.h"

#include "utf8.h"

namespace weft::detail {
namespace {

constexpr char32_t replacement_character = 0xFFFD;

bool is_high_surrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The code point at `at` and the units it takes; an unpaired surrogate comes back as itself.
std::pair<char32_t, std::size_t> decode_utf16_at(std::u16string_view units, std::size_t at) {
  const char16_t unit = units[at];
  // A high unit pairs only with a low unit right after it: D83D DE00 gives 0x10000 + (0x3D << 10)
  // + 0x200 = U+1F600.
  if (is_high_surrogate(unit) && at + 1 < units.size() && is_low_surrogate(units[at + 1])) {
    return {0x10000 + ((char32_t{unit} - 0xD800) << 10) + (char32_t{units[at + 1]} - 0xDC00), 2};
  }
  return {unit, 1};
}

bool is_surrogate(char32_t code_point) { return code_point >= 0xD800 && code_point <= 0xDFFF; }

}  // namespace

std::optional<std::u16string> utf8_to_utf16(std::string_view bytes) {
  std::u16string units;
  // Each UTF-8 byte yields at most one unit, so the byte count bounds the result.
  units.reserve(bytes.size());
  for (std::size_t at = 0; at < bytes.size();) {
    const Utf8Sequence decoded = decode_utf8_at(bytes, at);
    if (!decoded.valid) return std::nullopt;
    at += decoded.length;
    if (decoded.code_point < 0x10000) {
      units += static_cast<char16_t>(decoded.code_point);
    } else {
      // U+1F600 gives offset 0xF600, so the units are 0xD800 + 0x3D and 0xDC00 + 0x200.
      const char32_t offset = decoded.code_point - 0x10000;
      units += static_cast<char16_t>(0xD800 + (offset >> 10));
      units += static_cast<char16_t>(0xDC00 + (offset & 0x3FF));
    }
  }
  return units;
}

std::optional<std::string> utf16_to_utf8(std::u16string_view units) {
  std::string out;
  out.reserve(units.size());
  for (std::size_t at = 0; at < units.size();) {
    const auto [code_point, length] = decode_utf16_at(units, at);
    // decode_utf16_at hands an unpaired surrogate back as a code point, and it is caught here.
    if (is_surrogate(code_point)) return std::nullopt;
    append_utf8(out, code_point);
    at += length;
  }
  return out;
}

std::string utf16_to_utf8_lossy(std::u16string_view units) {
  std::string out;
  out.reserve(units.size());
  for (std::size_t at = 0; at < units.size();) {
    const auto [code_point, length] = decode_utf16_at(units, at);
    append_utf8(out, is_surrogate(code_point) ? replacement_character : code_point);
    at += length;
  }
  return out;
}

}  // namespace weft::detail
