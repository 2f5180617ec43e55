/*
 * Tests the text conversions of native_services on Windows: environment values, paths,
 * lower-casing and the alphanumeric check. Each environment case runs in its own block with an
 * EnvironmentVariable, which sets a wide value for that scope and deletes it at the end. Each case
 * therefore leaves the process environment as it found it.
 */
#include <gtest/gtest.h>

#include "weft/native_services.h"
#include "windows_services.h"

namespace {

namespace fs = std::filesystem;
using weft::native_services;

class EnvironmentVariable {
 public:
  EnvironmentVariable(const wchar_t* name, const wchar_t* value) : name_(name) { SetEnvironmentVariableW(name, value); }
  // Passing nullptr as the value deletes the variable.
  ~EnvironmentVariable() { SetEnvironmentVariableW(name_, nullptr); }
  EnvironmentVariable(const EnvironmentVariable&) = delete;
  EnvironmentVariable& operator=(const EnvironmentVariable&) = delete;

 private:
  // Only the pointer is kept, so the name's storage must outlive the object; the literals used
  // here do.
  const wchar_t* name_;
};

TEST(WindowsEnvironment, ValuesAreTextOnlyWhenValidUnicode) {
  // An unset variable gives nullopt, as opposed to the empty text expected for an empty one below.
  EXPECT_EQ(native_services()->environment_text("WEFT_TEST_UNSET"), std::nullopt);
  {
    const EnvironmentVariable set(L"WEFT_TEST_VALUE", L"https://h\u00e9.example/\U0001F600/");
    EXPECT_EQ(native_services()->environment_text("WEFT_TEST_VALUE"), "https://h\u00e9.example/\U0001F600/");
  }
  {
    const EnvironmentVariable empty(L"WEFT_TEST_EMPTY", L"");
    EXPECT_EQ(native_services()->environment_text("WEFT_TEST_EMPTY"), "");
  }
  {
    // 0xD800 opens a surrogate pair but is followed by 'b', so the value is not valid UTF-16. It
    // must give nullopt, unlike paths, which get a replacement character.
    const wchar_t lone_surrogate[] = {L'a', static_cast<wchar_t>(0xD800), L'b', 0};
    const EnvironmentVariable invalid(L"WEFT_TEST_INVALID", lone_surrogate);
    EXPECT_EQ(native_services()->environment_text("WEFT_TEST_INVALID"), std::nullopt);
  }
  {
    // Longer than the first try's buffer.
    const std::wstring long_value(5000, L'x');
    const EnvironmentVariable large(L"WEFT_TEST_LARGE", long_value.c_str());
    // EXPECT_TRUE on == keeps a failure from printing the 5000-character value.
    EXPECT_TRUE(native_services()->environment_text("WEFT_TEST_LARGE") == std::string(5000, 'x'));
  }
  // An empty name, and a name that is not valid UTF-8, both give nullopt.
  EXPECT_EQ(native_services()->environment_text(""), std::nullopt);
  EXPECT_EQ(native_services()->environment_text("\xff"), std::nullopt);
}

TEST(WindowsText, PathsBecomeTextWithUnpairedSurrogatesReplaced) {
  const wchar_t lone[] = {L'C', L':', L'\\', static_cast<wchar_t>(0xDC00), L'.', L'j', L'p', L'g', 0};
  // The lone low surrogate 0xDC00 becomes U+FFFD, and the rest of the path is kept.
  EXPECT_EQ(native_services()->path_to_text(fs::path(lone)), "C:\\\uFFFD.jpg");
  EXPECT_EQ(native_services()->path_to_text(fs::path(L"C:\\\u00e9t\u00e9\\\U0001F600.png")),
            "C:\\\u00e9t\u00e9\\\U0001F600.png");
}

TEST(WindowsText, LowerCaseFollowsTheUnicodeRulesInEveryLocale) {
  const struct {
    const char* given;
    const char* lower;
  } cases[] = {
      {"JPG", "jpg"},
      {"AVI", "avi"},              // never the Turkish dotless i
      {"\u00c9T\u00c9", "\u00e9t\u00e9"},
      {"\u0130", "i\u0307"},       // the dotted capital I becomes two characters
      {"\u039f\u03a3", "\u03bf\u03c2"},  // a final capital sigma takes the final form
      {"\u03a3\u039f", "\u03c3\u03bf"},
      {"\U00010400", "\U00010428"},  // beyond the first plane
      {"a\xff" "B", "a\xff" "b"},     // bytes that are not UTF-8 stay as they are
  };
  // Streaming the given text identifies the case that failed.
  for (const auto& [given, lower] : cases) EXPECT_EQ(native_services()->to_lowercase_text(given), lower) << given;
}

TEST(WindowsText, LettersAndDigitsOfAnyScriptAreAlphanumeric) {
  // Latin, Cyrillic and CJK letters, and an Arabic-Indic digit, all count as alphanumeric.
  for (char32_t c : {U'a', U'Z', U'7', U'\u00e9', U'\u0416', U'\u4e2d', U'\u0663'}) {
    EXPECT_TRUE(native_services()->is_unicode_alphanumeric(c)) << static_cast<unsigned>(c);
  }
  // Punctuation, a space, an em dash and an emoji do not.
  for (char32_t c : {U'-', U' ', U'/', U'\u2014', U'\U0001F600'}) {
    EXPECT_FALSE(native_services()->is_unicode_alphanumeric(c)) << static_cast<unsigned>(c);
  }
}

}  // namespace
