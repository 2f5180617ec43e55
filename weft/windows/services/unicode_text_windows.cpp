#include "unicode_lowercase.h"
#include "windows_services.h"

namespace weft::windows_services {
namespace {

// One code point through the system's invariant-locale case table; a mapping that would change
// the number of characters is left to the Unicode rules above it.
char32_t map_case(char32_t code_point, DWORD direction) {
  wchar_t units[2];
  int length = 1;
  if (code_point < 0x10000) {
    units[0] = static_cast<wchar_t>(code_point);
  } else {
    units[0] = static_cast<wchar_t>(0xD800 + ((code_point - 0x10000) >> 10));
    units[1] = static_cast<wchar_t>(0xDC00 + ((code_point - 0x10000) & 0x3FF));
    length = 2;
  }
  wchar_t mapped[2];
  if (LCMapStringEx(LOCALE_NAME_INVARIANT, direction, units, length, mapped, 2, nullptr, nullptr, 0) != length) {
    return code_point;
  }
  if (length == 1) return mapped[0];
  return 0x10000 + ((char32_t{static_cast<char16_t>(mapped[0])} - 0xD800) << 10) +
         (char32_t{static_cast<char16_t>(mapped[1])} - 0xDC00);
}

char32_t to_lower(char32_t code_point) { return map_case(code_point, LCMAP_LOWERCASE); }
char32_t to_upper(char32_t code_point) { return map_case(code_point, LCMAP_UPPERCASE); }

}  // namespace

std::string to_lowercase_text(std::string_view text) {
  return detail::lowercase_by_unicode_rules(text, {to_lower, to_upper});
}

// The system classifies single UTF-16 units, so characters beyond the first plane are not known
// as letters or digits here.
bool is_unicode_alphanumeric(char32_t code_point) {
  if (code_point >= 0x10000 || (code_point >= 0xD800 && code_point <= 0xDFFF)) return false;
  const auto unit = static_cast<wchar_t>(code_point);
  WORD type = 0;
  if (!GetStringTypeW(CT_CTYPE1, &unit, 1, &type)) return false;
  return (type & (C1_ALPHA | C1_DIGIT)) != 0;
}

}  // namespace weft::windows_services
