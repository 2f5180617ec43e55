#include <locale.h>

#include <cwctype>

#include "linux_services.h"
#include "utf8.h"

namespace weft::linux_services {
namespace {

using detail::decode_utf8_at;
using detail::append_utf8;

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

bool is_cased(char32_t code_point, locale_t locale) {
  const auto wide = static_cast<wint_t>(code_point);
  return towlower_l(wide, locale) != wide || towupper_l(wide, locale) != wide;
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
  const locale_t locale = unicode_ctype();
  std::string out;
  out.reserve(text.size());
  bool previous_cased = false;
  for (std::size_t at = 0; at < text.size();) {
    const detail::Utf8Sequence decoded = decode_utf8_at(text, at);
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
      const bool next_cased = at < text.size() && [&] {
        const detail::Utf8Sequence next = decode_utf8_at(text, at);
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
