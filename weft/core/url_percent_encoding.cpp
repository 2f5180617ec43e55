// UTF-8 decoding and the percent-encode sets of URLs.
#include <array>
#include <cstdint>
#include <string_view>

#include "url_internal.h"

namespace weft::url_detail {

namespace {

// U+FFFD, put in place of each invalid UTF-8 sequence.
constexpr char32_t kReplacement = 0xFFFD;

// The ASCII code points each set adds to the one it builds on.
constexpr std::string_view kFragmentExtra = " \"<>`";
// Besides these, every set holds each code point below 0x20 or above 0x7E; in_encode_set checks
// those before the table.
constexpr std::string_view kQueryExtra = " \"#<>";
constexpr std::string_view kSpecialQueryExtra = "'";
constexpr std::string_view kPathExtra = "?^`{}";
constexpr std::string_view kUserinfoExtra = "/:;=@[\\]|";
constexpr std::string_view kComponentExtra = "$%&+,";

constexpr unsigned bit(EncodeSet set) { return 1u << static_cast<unsigned>(set); }

// For each ASCII code point, the sets beyond the C0 control set that hold it, one bit a set.
constexpr std::array<std::uint8_t, 0x80> kAsciiMembership = [] {
  // Each extra string's bit goes to its own set and to every set built on it: query extras land in
  // query, special_query, path, userinfo and component, while fragment extras land only in
  // fragment.
  std::array<std::uint8_t, 0x80> table{};
  auto add = [&table](std::string_view code_points, unsigned sets) {
    for (const char c : code_points) table[static_cast<unsigned char>(c)] |= sets;
  };
  constexpr unsigned kFromPath = bit(EncodeSet::path) | bit(EncodeSet::userinfo) |
                                 bit(EncodeSet::component);
  constexpr unsigned kFromQuery = bit(EncodeSet::query) | bit(EncodeSet::special_query) | kFromPath;
  add(kFragmentExtra, bit(EncodeSet::fragment));
  add(kQueryExtra, kFromQuery);
  add(kSpecialQueryExtra, bit(EncodeSet::special_query));
  add(kPathExtra, kFromPath);
  add(kUserinfoExtra, bit(EncodeSet::userinfo) | bit(EncodeSet::component));
  add(kComponentExtra, bit(EncodeSet::component));
  return table;
}();

int hex_value(char c) {
  // -1 marks a non-hex character, which percent_decode checks for.
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::u32string decode_utf8(std::string_view bytes) {
  std::u32string out;
  out.reserve(bytes.size());
  for (std::size_t at = 0; at < bytes.size();) {
    const detail::Utf8Sequence sequence = detail::decode_utf8_at(bytes, at);
    // An invalid sequence's maximal subpart counts as one error.
    out.push_back(sequence.valid ? sequence.code_point : kReplacement);
    at += sequence.length;
  }
  return out;
}

bool in_encode_set(char32_t code_point, EncodeSet set) {
  // Control codes, DEL and every non-ASCII code point are encoded in every set.
  if (code_point < 0x20 || code_point > 0x7E) return true;
  return (kAsciiMembership[code_point] & bit(set)) != 0;
}

void append_percent_encoded(std::string& out, char32_t code_point, EncodeSet set) {
  if (!in_encode_set(code_point, set)) {
    out.push_back(static_cast<char>(code_point));
    return;
  }
  // Each UTF-8 byte becomes %XX in upper-case hex: U+00E9 gives "%C3%A9".
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string bytes;
  append_utf8(bytes, code_point);
  for (const char byte : bytes) {
    const auto b = static_cast<unsigned char>(byte);
    out.push_back('%');
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 0x0F]);
  }
}

std::string percent_encode(std::string_view utf8, EncodeSet set) {
  std::string out;
  out.reserve(utf8.size());
  // Invalid UTF-8 is decoded to U+FFFD first, so it comes out as "%EF%BF%BD".
  for (const char32_t code_point : decode_utf8(utf8)) append_percent_encoded(out, code_point, set);
  return out;
}

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Only "%" followed by two hex digits is decoded: "%41b" gives "Ab", while "%G1" and a
    // trailing "%4" stay as written.
    if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
        hex_value(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

}  // namespace weft::url_detail
