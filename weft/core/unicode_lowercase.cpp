/*
 * Lowercases UTF-8 text one code point at a time through the supplied simple mapping. Two cases
 * are handled apart from it: the dotted capital I, and a capital sigma, whose form depends on
 * whether its neighbours are cased. previous_cased carries the cased state of the last valid code
 * point from one step to the next.
 */
#include "unicode_lowercase.h"

#include "utf8.h"

namespace weft::detail {
namespace {

constexpr char32_t capital_sigma = 0x03A3;
constexpr char32_t small_sigma = 0x03C3;
constexpr char32_t final_sigma = 0x03C2;
constexpr char32_t capital_i_with_dot = 0x0130;

// A code point counts as cased when either direction of the mapping changes it.
bool is_cased(char32_t code_point, const SimpleCaseMapping& mapping) {
  return mapping.to_lower(code_point) != code_point || mapping.to_upper(code_point) != code_point;
}

}  // namespace

std::string lowercase_by_unicode_rules(std::string_view text, const SimpleCaseMapping& mapping) {
  std::string out;
  out.reserve(text.size());
  bool previous_cased = false;
  for (std::size_t at = 0; at < text.size();) {
    const Utf8Sequence decoded = decode_utf8_at(text, at);
    if (!decoded.valid) {
      out.append(text.substr(at, decoded.length));
      at += decoded.length;
      // Resetting previous_cased means a capital sigma right after invalid bytes takes the
      // ordinary mapping.
      previous_cased = false;
      continue;
    }
    at += decoded.length;
    const char32_t code_point = decoded.code_point;
    // The dotted capital I becomes two characters, and a capital sigma that ends a word becomes
    // the final form.
    if (code_point == capital_i_with_dot) {
      out += "i\u0307";
    } else if (code_point == capital_sigma && previous_cased) {
      // Only the code point just after the sigma is examined. At the end of the text, or before an
      // invalid or uncased code point, the final form is chosen, so "ΟΔΟΣ" ends in the final
      // sigma. A sigma after an uncased character falls to the ordinary mapping instead.
      const bool next_cased = at < text.size() && [&] {
        const Utf8Sequence next = decode_utf8_at(text, at);
        return next.valid && is_cased(next.code_point, mapping);
      }();
      append_utf8(out, next_cased ? small_sigma : final_sigma);
    } else {
      append_utf8(out, mapping.to_lower(code_point));
    }
    previous_cased = is_cased(code_point, mapping);
  }
  return out;
}

}  // namespace weft::detail
