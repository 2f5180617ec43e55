#include "weft/glob_pattern.h"

#include <gtest/gtest.h>

namespace {

struct GlobCase {
  const char* pattern;
  const char* subject;
  bool matches;
};

const GlobCase glob_cases[] = {
    {"main", "main", true},
    {"main", "Main", false},          // case matters
    {"main", "main2", false},         // no implied wildcard at the end
    {"main", "xmain", false},
    {"main", "", false},
    {"", "", true},
    {"*", "", true},
    {"*", "any/label:with_parts", true},  // no separator stops `*`
    {"win-*", "win-", true},
    {"win-*", "win-42", true},
    {"win-*", "wim-42", false},
    {"*-pane", "left-pane", true},
    {"*-pane", "left-pane-2", false},
    {"a*b*c", "aXXbYYc", true},
    {"a*b*c", "abcbc", true},         // the first `*` must give way to find the last "c"
    {"a*b*c", "acb", false},
    {"?", "x", true},
    {"?", "", false},
    {"?", "xy", false},
    {"?", "\xC3\xA9", true},          // one code point, two bytes
    {"caf?", "caf\xC3\xA9", true},
    {"[abc]1", "b1", true},
    {"[abc]1", "d1", false},
    {"[a-c]", "c", true},
    {"[a-c]", "-", false},
    {"[!a-c]", "d", true},
    {"[!a-c]", "a", false},
    {"[]]", "]", true},               // `]` first is a member
    {"[!]]", "a", true},
    {"[a-]", "-", true},              // a trailing `-` is a member
    {"[\xC3\xA9]", "\xC3\xA9", true},
    {"[*?]", "*", true},              // wildcards are literal inside a set
    {"[*?]", "x", false},
    {"**", "anything", true},
};

TEST(GlobPattern, MatchesAsTheTableSays) {
  for (const GlobCase& c : glob_cases) {
    weft::Result<weft::GlobPattern> pattern = weft::compile_glob_pattern(c.pattern);
    ASSERT_TRUE(pattern.ok()) << c.pattern << ": " << pattern.error().message;
    EXPECT_EQ(pattern->matches(c.subject), c.matches) << c.pattern << " vs " << c.subject;
  }
}

TEST(GlobPattern, KeepsItsText) {
  EXPECT_EQ(weft::compile_glob_pattern("win-[0-9]*").value().text(), "win-[0-9]*");
}

TEST(GlobPattern, RefusesMalformedSets) {
  for (const char* text : {"[", "[abc", "main[", "[]", "[!]", "[z-a]"})
    EXPECT_FALSE(weft::compile_glob_pattern(text).ok()) << text;
}

}  // namespace
