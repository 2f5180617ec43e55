#include <locale.h>

#include <cwctype>

#include "event_name_rule.h"

namespace weft::detail {

// The character classes must not follow the user's locale, so they come from glibc's built-in
// C.UTF-8 tables; without them only ASCII is known (and handled before this is asked).
bool is_unicode_alphanumeric(char32_t code_point) {
  static const locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  if (unicode == static_cast<locale_t>(0)) return false;
  return iswalnum_l(static_cast<wint_t>(code_point), unicode) != 0;
}

}  // namespace weft::detail
