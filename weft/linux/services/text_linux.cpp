/*
 * Validates, lowercases and repairs UTF-8 text, and finds a path's extension. decode_at is the one
 * decoder: check_utf8 stops at its first invalid result, path_to_text_lossy swaps each invalid
 * subpart for U+FFFD, and to_lowercase_text copies invalid bytes unchanged while mapping valid
 * code points through a C.UTF-8 locale built once and shared. append_utf8 writes the mapped code
 * points back.
 */
#include "weft/text.h"

#include <locale.h>

#include <cwctype>

namespace weft {
namespace {

struct DecodedCodePoint {
  bool valid;
  char32_t code_point;
  // For an invalid sequence: the length of its maximal subpart, at least 1.
  std::size_t length;
};

// The allowed range of the second byte depends on the first; every later byte is 80..BF.
DecodedCodePoint decode_at(std::string_view bytes, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return {true, lead, 1};

  std::size_t length = 0;
  unsigned char second_low = 0x80, second_high = 0xBF;
  char32_t code_point = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code_point = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code_point = lead & 0x0F;
    // E0 needs a second byte from A0 so no overlong form passes, and ED at most 9F so surrogates
    // are refused.
    if (lead == 0xE0) second_low = 0xA0;
    if (lead == 0xED) second_high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code_point = lead & 0x07;
    // F0 needs 90 or more to stay above U+FFFF, and F4 at most 8F to stay at or below U+10FFFF.
    if (lead == 0xF0) second_low = 0x90;
    if (lead == 0xF4) second_high = 0x8F;
  } else {
    // Stray continuation bytes and the leads C0, C1 and F5 upward are one-byte invalid sequences.
    return {false, 0, 1};
  }

  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char low = i == 1 ? second_low : 0x80;
    const unsigned char high = i == 1 ? second_high : 0xBF;
    // A failure at byte i reports length i, so for E2 82 41 the loop fails at i = 2, only E2 82 is
    // skipped, and 41 is decoded next; input that ends mid-sequence fails the same way.
    if (at + i >= bytes.size() || byte(at + i) < low || byte(at + i) > high) return {false, 0, i};
    code_point = (code_point << 6) | (byte(at + i) & 0x3F);
  }
  return {true, code_point, length};
}

void append_utf8(std::string& out, char32_t code_point) {
  if (code_point < 0x80) {
    out += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    out += static_cast<char>(0xC0 | (code_point >> 6));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    out += static_cast<char>(0xE0 | (code_point >> 12));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code_point >> 18));
    out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  }
}

// Case mapping must not follow the user's locale (a Turkish locale would turn "AVI" into "avı"),
// so it uses the built-in C.UTF-8 tables, which hold the simple Unicode mappings.
locale_t unicode_ctype() {
  static const locale_t locale = [] {
    const locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    // Without the Unicode tables ASCII letters are still mapped.
    return unicode ? unicode : newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(0));
  }();
  return locale;
}

constexpr char32_t capital_sigma = 0x03A3;
constexpr char32_t final_sigma = 0x03C2;
constexpr char32_t capital_i_with_dot = 0x0130;

// Cased means either case mapping changes it: a or Σ is cased, a digit or a space is not.
bool is_cased(char32_t code_point, locale_t locale) {
  const auto wide = static_cast<wint_t>(code_point);
  return towlower_l(wide, locale) != wide || towupper_l(wide, locale) != wide;
}

}  // namespace

// Trailing slashes are dropped first, keeping a lone one, so "dir/file.tar.gz/" gives "gz"; "/"
// and ".bashrc" give none, since a dot that starts the name does not count, while "file." gives an
// empty extension.
std::optional<std::string> path_extension(const std::filesystem::path& path) {
  std::string_view text = path.native();
  while (text.size() > 1 && text.back() == '/') text.remove_suffix(1);
  const std::size_t slash = text.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? text : text.substr(slash + 1);
  if (name == "." || name == "..") return std::nullopt;
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return std::string(name.substr(dot + 1));
}

std::optional<std::string_view> check_utf8(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    const DecodedCodePoint decoded = decode_at(bytes, at);
    if (!decoded.valid) return std::nullopt;
    at += decoded.length;
  }
  return bytes;
}

std::string to_lowercase_text(std::string_view text) {
  const locale_t locale = unicode_ctype();
  std::string out;
  out.reserve(text.size());
  // Whether the last valid code point was cased, the first half of the final-sigma test; an
  // invalid sequence resets it.
  bool previous_cased = false;
  for (std::size_t at = 0; at < text.size();) {
    const DecodedCodePoint decoded = decode_at(text, at);
    if (!decoded.valid) {
      out.append(text.substr(at, decoded.length));
      at += decoded.length;
      previous_cased = false;
      continue;
    }
    at += decoded.length;
    const char32_t code_point = decoded.code_point;
    // The two mappings that the simple tables cannot express: the dotted capital I becomes two
    // characters, and a capital sigma that ends a word becomes the final form.
    if (code_point == capital_i_with_dot) {
      out += "i\u0307";
    } else if (code_point == capital_sigma && previous_cased) {
      // A sigma after a cased letter gets the ordinary lowercase mapping only when a cased code
      // point follows; at the end of the text, or before a space or punctuation, it becomes the
      // final form. A sigma not preceded by a cased letter takes the plain branch below.
      const bool next_cased = at < text.size() && [&] {
        const DecodedCodePoint next = decode_at(text, at);
        return next.valid && is_cased(next.code_point, locale);
      }();
      append_utf8(out, next_cased ? towlower_l(code_point, locale) : final_sigma);
    } else {
      append_utf8(out, static_cast<char32_t>(towlower_l(static_cast<wint_t>(code_point), locale)));
    }
    previous_cased = is_cased(code_point, locale);
  }
  return out;
}

// Each maximal invalid subpart becomes one U+FFFD, so E2 82 41 gives one replacement and then "A",
// while 80 80 gives two replacements.
std::string path_to_text_lossy(const std::filesystem::path& path) {
  const std::string_view bytes = path.native();
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t at = 0; at < bytes.size();) {
    const DecodedCodePoint decoded = decode_at(bytes, at);
    if (decoded.valid) {
      out.append(bytes.substr(at, decoded.length));
    } else {
      out += "\uFFFD";
    }
    at += decoded.length;
  }
  return out;
}

}  // namespace weft
