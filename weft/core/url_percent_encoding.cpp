// UTF-8 decoding and the percent-encode sets of URLs.
#include <array>
#include <cstdint>
#include <string_view>

#include "url_internal.h"

namespace weft::url_detail {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The ASCII code points each set adds to the one it builds on.
constexpr std::string_view kFragmentExtra = " \"<>`";
constexpr std::string_view kQueryExtra = " \"#<>";
constexpr std::string_view kSpecialQueryExtra = "'";
constexpr std::string_view kPathExtra = "?^`{}";
constexpr std::string_view kUserinfoExtra = "/:;=@[\\]|";
constexpr std::string_view kComponentExtra = "$%&+,";

constexpr unsigned bit(EncodeSet set) { return 1u << static_cast<unsigned>(set); }

// For each ASCII code point, the sets beyond the C0 control set that hold it, one bit a set.
constexpr std::array<std::uint8_t, 0x80> kAsciiMembership = [] {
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
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::u32string decode_utf8(std::string_view bytes) {
  std::u32string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      out.push_back(lead);
      ++i;
      continue;
    }
    // The length, the smallest code point and the first continuation byte's range follow
    // the well-formed sequences of UTF-8, so overlong forms and surrogates are rejected.
    int length = 0;
    char32_t code_point = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2, code_point = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3, code_point = lead & 0x0F;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4, code_point = lead & 0x07;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      out.push_back(kReplacement);
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    for (int k = 1; k < length; ++k, ++j) {
      if (j >= bytes.size()) break;
      const auto next = static_cast<unsigned char>(bytes[j]);
      if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) break;
      code_point = (code_point << 6) | (next & 0x3F);
    }
    if (j - i == static_cast<std::size_t>(length)) {
      out.push_back(code_point);
    } else {
      out.push_back(kReplacement);  // the maximal valid prefix counts as one error
    }
    i = j;
  }
  return out;
}

void append_utf8(std::string& out, char32_t code_point) {
  if (code_point < 0x80) {
    out.push_back(static_cast<char>(code_point));
  } else if (code_point < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else if (code_point < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code_point >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  }
}

bool in_encode_set(char32_t code_point, EncodeSet set) {
  if (code_point < 0x20 || code_point > 0x7E) return true;
  return (kAsciiMembership[code_point] & bit(set)) != 0;
}

void append_percent_encoded(std::string& out, char32_t code_point, EncodeSet set) {
  if (!in_encode_set(code_point, set)) {
    out.push_back(static_cast<char>(code_point));
    return;
  }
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
  for (const char32_t code_point : decode_utf8(utf8)) append_percent_encoded(out, code_point, set);
  return out;
}

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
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
