#include "weft/url_pattern.h"

#include <gtest/gtest.h>

namespace {

struct UrlCase {
  const char* pattern;
  const char* url;
  bool matches;
};

const UrlCase url_cases[] = {
    // Only scheme and host given: every path, query and fragment of that host.
    {"https://example.test", "https://example.test/", true},
    {"https://example.test", "https://example.test/app?platform=linux#x", true},
    {"https://example.test", "https://EXAMPLE.test/", true},  // the parser lowercases the host
    {"https://example.test", "https://example.test:443/", true},  // the default port is no port
    {"https://example.test", "http://example.test/", false},
    {"https://example.test", "wss://example.test/", false},
    {"https://example.test", "https://example.test:8443/", false},
    {"https://example.test", "https://user@example.test/", false},
    {"https://example.test", "https://:secret@example.test/", false},
    {"https://example.test", "https://www.example.test/", false},
    {"https://example.test", "https://example.test.evil/", false},
    {"https://example.test", "https://evilexample.test/", false},
    {"https://example.test", "https://evil.test/?u=https://example.test/", false},
    {"https://example.test", "https://evil.test/#https://example.test", false},
    {"https://example.test", "not a url", false},
    {"https://example.test/", "https://example.test/deep/path", true},  // "/" is no path either
    {"https://example.test/?#", "https://example.test/a?b#c", true},    // nor empty query/hash
    // A leading wildcard label: one or more labels, never the host itself.
    {"https://*.example.test", "https://www.example.test/app", true},
    {"https://*.example.test", "https://a.b.example.test/", true},
    {"https://*.example.test", "https://example.test/", false},
    {"https://*.example.test", "https://wwwexample.test/", false},
    {"https://*.example.test", "https://www.example.test.evil/", false},
    {"https://*.example.test", "http://www.example.test/", false},
    {"https://*.example.test", "https://user:pw@www.example.test/", false},
    // Punycode: the pattern's host and the page's host are compared in their ASCII form.
    {"https://b\xC3\xBC" "cher.test", "https://xn--bcher-kva.test/", true},
    {"https://xn--bcher-kva.test", "https://B\xC3\x9C" "CHER.test/", true},
    {"https://*.b\xC3\xBC" "cher.test", "https://shop.xn--bcher-kva.test/", true},
    // What a pattern names is matched exactly.
    {"https://example.test:8443", "https://example.test:8443/x", true},
    {"https://example.test:8443", "https://example.test/", false},
    {"https://example.test:*", "https://example.test:1234/", true},
    {"https://user@example.test", "https://user@example.test/", true},
    {"https://user@example.test", "https://example.test/", false},
    {"https://example.test/app", "https://example.test/app", true},
    {"https://example.test/app", "https://example.test/app/more", false},
    {"https://example.test/app/*", "https://example.test/app/more", true},
    {"https://example.test/*.html", "https://example.test/a/b.html", true},
    {"https://example.test/*.html", "https://example.test/a/b.htm", false},
    {"https://example.test/a\\*", "https://example.test/a*", true},
    {"https://example.test/a\\*", "https://example.test/ab", false},
    {"https://example.test/?mode=1", "https://example.test/?mode=1", true},
    {"https://example.test/?mode=1", "https://example.test/?mode=2", false},
    {"https://example.test/#top", "https://example.test/#top", true},
    {"https://example.test/#top", "https://example.test/", false},
    {"https://*", "https://anything.test/", true},
    {"*://example.test", "http://example.test/", true},
    {"HTTPS://Example.TEST", "https://example.test/", true},
};

TEST(UrlPattern, MatchesAsTheTableSays) {
  for (const UrlCase& c : url_cases) {
    weft::Result<weft::UrlPattern> pattern = weft::compile_url_pattern(c.pattern);
    ASSERT_TRUE(pattern.ok()) << c.pattern << ": " << pattern.error().message;
    EXPECT_EQ(pattern->matches(std::string_view(c.url)), c.matches) << c.pattern << " vs " << c.url;
  }
}

TEST(UrlPattern, KeepsItsText) {
  EXPECT_EQ(weft::compile_url_pattern("https://*.example.test").value().text(), "https://*.example.test");
}

TEST(UrlPattern, RefusesWhatItCannotMatchFaithfully) {
  for (const char* text : {
           "example.test",                  // no scheme
           "://example.test",               // empty scheme
           "https://",                      // no host
           "https://www.*.example.test",    // a wildcard that is not the leading label
           "https://*example.test",
           "https://exa mple.test",         // not a host
           "https://example.test:80a",
           "https://example.test/:id",      // named groups, regular expressions, modifiers
           "https://example.test/(a|b)",
           "https://example.test/{a}?",
           "https://example.test/a+",
           "https://[::1",
       })
    EXPECT_FALSE(weft::compile_url_pattern(text).ok()) << text;
}

}  // namespace
