/*
 * Decodes one UTF-8 sequence at a time by checking the lead byte and a narrowed range for the
 * second byte. It also encodes a code point into one to four bytes.
 */
#include "utf8.h"

namespace weft::detail {

// The allowed range of the second byte depends on the first; every later byte is 80..BF.
Utf8Sequence decode_utf8_at(std::string_view bytes, std::size_t at) {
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
    // E0 with a second byte below A0 would be overlong, and ED with one above 9F would encode a
    // surrogate.
    if (lead == 0xE0) second_low = 0xA0;
    if (lead == 0xED) second_high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code_point = lead & 0x07;
    if (lead == 0xF0) second_low = 0x90;
    if (lead == 0xF4) second_high = 0x8F;
  } else {
    // Leads 80..C1 and F5..FF start no sequence: they are continuation bytes, overlong two-byte
    // leads or values past U+10FFFF.
    return {false, 0, 1};
  }

  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char low = i == 1 ? second_low : 0x80;
    const unsigned char high = i == 1 ? second_high : 0xBF;
    // On a missing or out-of-range byte the length is i, the bytes that formed a valid prefix, so
    // E2 82 followed by the end gives length 2.
    if (at + i >= bytes.size() || byte(at + i) < low || byte(at + i) > high) return {false, 0, i};
    // For E2 82 AC the value grows from 0x02 to 0x82 and then to 0x20AC.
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

}  // namespace weft::detail
