/*
 * Walks the name one UTF-8 sequence at a time and rejects it at the first invalid sequence or
 * disallowed code point.
 */
#include "event_name_rule.h"

#include "utf8.h"

namespace weft::detail {
namespace {

bool is_allowed(char32_t c, const PlatformServices& services) {
  if (c == U'-' || c == U'/' || c == U':' || c == U'_') return true;
  // ASCII is decided here; only code points from 0x80 upward reach the platform's Unicode tables.
  if (c < 0x80) return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9');
  return services.is_unicode_alphanumeric(c);
}

}  // namespace

bool is_valid_event_name(std::string_view name, const PlatformServices& services) {
  for (std::size_t at = 0; at < name.size();) {
    const Utf8Sequence decoded = decode_utf8_at(name, at);
    if (!decoded.valid || !is_allowed(decoded.code_point, services)) return false;
    at += decoded.length;
  }
  return true;
}

}  // namespace weft::detail
