#include <locale.h>

#include <cwctype>

#include "linux_services.h"
#include "unicode_lowercase.h"
#include "utf8.h"

namespace weft::linux_services {
namespace {

using detail::decode_utf8_at;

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

char32_t simple_lower(char32_t code_point) {
  return static_cast<char32_t>(towlower_l(static_cast<wint_t>(code_point), unicode_ctype()));
}
char32_t simple_upper(char32_t code_point) {
  return static_cast<char32_t>(towupper_l(static_cast<wint_t>(code_point), unicode_ctype()));
}

}  // namespace

// The character classes must not follow the user's locale, so they come from glibc's built-in
// C.UTF-8 tables; without them only ASCII is known (and handled before this is asked).
bool is_unicode_alphanumeric(char32_t code_point) {
  static const locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  if (unicode == static_cast<locale_t>(0)) return false;
  return iswalnum_l(static_cast<wint_t>(code_point), unicode) != 0;
}

std::string to_lowercase_text(std::string_view text) {
  return detail::lowercase_by_unicode_rules(text, {simple_lower, simple_upper});
}

std::string path_to_text_lossy(const std::filesystem::path& path) {
  const std::string_view bytes = path.native();
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t at = 0; at < bytes.size();) {
    const detail::Utf8Sequence decoded = decode_utf8_at(bytes, at);
    if (decoded.valid) {
      out.append(bytes.substr(at, decoded.length));
    } else {
      out += "\uFFFD";
    }
    at += decoded.length;
  }
  return out;
}

}  // namespace weft::linux_services
