#include "event_name_rule.h"

#include <optional>

namespace weft::detail {
namespace {

struct Decoded {
  char32_t code_point;
  std::size_t length;
};

// One UTF-8 sequence at `at`; nothing for an invalid one (overlong, surrogate, beyond U+10FFFF).
std::optional<Decoded> decode_utf8(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return Decoded{lead, 1};
  std::size_t length = 0;
  char32_t code_point = 0;
  char32_t minimum = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code_point = lead & 0x1F, minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code_point = lead & 0x0F, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code_point = lead & 0x07, minimum = 0x10000;
  } else {
    return std::nullopt;
  }
  if (at + length > text.size()) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return std::nullopt;
    code_point = (code_point << 6) | (byte(at + i) & 0x3F);
  }
  if (code_point < minimum || code_point > 0x10FFFF) return std::nullopt;
  if (code_point >= 0xD800 && code_point <= 0xDFFF) return std::nullopt;
  return Decoded{code_point, length};
}

bool is_allowed(char32_t c, const PlatformServices& services) {
  if (c == U'-' || c == U'/' || c == U':' || c == U'_') return true;
  if (c < 0x80) return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9');
  return services.is_unicode_alphanumeric(c);
}

}  // namespace

bool is_valid_event_name(std::string_view name, const PlatformServices& services) {
  for (std::size_t at = 0; at < name.size();) {
    const std::optional<Decoded> decoded = decode_utf8(name, at);
    if (!decoded || !is_allowed(decoded->code_point, services)) return false;
    at += decoded->length;
  }
  return true;
}

}  // namespace weft::detail
