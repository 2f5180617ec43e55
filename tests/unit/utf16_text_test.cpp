/*
 * Checks the UTF-8/UTF-16 converters and the Unicode lowercasing helper. The strict conversions
 * return nullopt on malformed input, and the lossy one puts U+FFFD in place of each unpaired
 * surrogate. Lowercasing runs over a small case table to show the cases it handles beyond
 * one-to-one mapping.
 */
#include <gtest/gtest.h>

#include "unicode_lowercase.h"
#include "utf16.h"

namespace {

using weft::detail::utf16_to_utf8;
using weft::detail::utf16_to_utf8_lossy;
using weft::detail::utf8_to_utf16;

TEST(Utf16Text, RoundTripsEveryPlane) {
  // Covers code points below and above U+FFFF, ending at the highest, so surrogate pairs are
  // exercised both ways.
  const std::string text = "a\u00e9\u4e2d\U0001F600\U0010FFFF";
  const std::optional<std::u16string> units = utf8_to_utf16(text);
  ASSERT_TRUE(units.has_value());
  EXPECT_EQ(*units, u"a\u00e9\u4e2d\U0001F600\U0010FFFF");
  EXPECT_EQ(utf16_to_utf8(*units), text);
  EXPECT_EQ(utf16_to_utf8_lossy(*units), text);
}

TEST(Utf16Text, InvalidTextIsRefusedOrReplaced) {
  for (const char* invalid : {"\xff", "\xc0\xaf", "\xed\xa0\x80", "a\xe4\xb8"}) {
    EXPECT_EQ(utf8_to_utf16(invalid), std::nullopt) << invalid;
  }
  const std::u16string lone_high{u'a', char16_t(0xD800), u'b'};
  const std::u16string lone_low{char16_t(0xDC00)};
  // A low surrogate before a high one pairs with nothing, so each becomes its own replacement
  // character.
  const std::u16string reversed{char16_t(0xDE00), char16_t(0xD83D)};
  EXPECT_EQ(utf16_to_utf8(lone_high), std::nullopt);
  EXPECT_EQ(utf16_to_utf8_lossy(lone_high), "a\uFFFDb");
  EXPECT_EQ(utf16_to_utf8_lossy(lone_low), "\uFFFD");
  EXPECT_EQ(utf16_to_utf8_lossy(reversed), "\uFFFD\uFFFD");
}

// A stand-in for a system's simple case table: ASCII and the Greek sigma.
char32_t toy_lower(char32_t c) {
  // Adding 32 maps a capital to its small letter, e.g. 'A' (65) to 'a' (97); the two Greek
  // capitals also sit 32 below their small forms.
  if (c >= U'A' && c <= U'Z') return c + 32;
  if (c == U'\u03a3' || c == U'\u039f') return c + 32;
  return c;
}
char32_t toy_upper(char32_t c) {
  if (c >= U'a' && c <= U'z') return c - 32;
  if (c == U'\u03c3' || c == U'\u03bf') return c - 32;
  if (c == U'\u03c2') return U'\u03a3';
  return c;
}

TEST(UnicodeLowercase, AddsWhatSimpleTablesCannotExpress) {
  const weft::detail::SimpleCaseMapping toy{toy_lower, toy_upper};
  EXPECT_EQ(weft::detail::lowercase_by_unicode_rules("JPG", toy), "jpg");
  EXPECT_EQ(weft::detail::lowercase_by_unicode_rules("\u0130X", toy), "i\u0307x");
  // A capital sigma that ends a word becomes final sigma; followed by a letter, or standing alone,
  // it takes the ordinary small form.
  EXPECT_EQ(weft::detail::lowercase_by_unicode_rules("\u039f\u03a3", toy), "\u03bf\u03c2");
  EXPECT_EQ(weft::detail::lowercase_by_unicode_rules("\u039f\u03a3\u039f", toy), "\u03bf\u03c3\u03bf");
  EXPECT_EQ(weft::detail::lowercase_by_unicode_rules("\u03a3", toy), "\u03c3");
  // A byte that is not valid UTF-8 is kept as it is, while the letters around it still change.
  EXPECT_EQ(weft::detail::lowercase_by_unicode_rules("A\xffZ", toy), "a\xffz");
}

}  // namespace
