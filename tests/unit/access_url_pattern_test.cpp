#include "weft/url_pattern.h"

#include <gtest/gtest.h>

namespace {

struct UrlCase {
  const char* pattern;
  const char* url;
  bool matches;
};

const UrlCase url_cases[] = {
    // Only scheme and host given: every path, query and fragment of that host, with or without
    // credentials.
    {"https://example.test", "https://example.test/", true},
    {"https://example.test", "https://example.test/app?platform=linux#x", true},
    {"https://example.test", "https://EXAMPLE.test/", true},  // the parser lowercases the host
    {"https://example.test", "https://example.test:443/", true},  // the default port is no port
    {"https://example.test", "https://user@example.test/", true},
    {"https://example.test", "https://:secret@example.test/", true},
    {"https://example.test", "http://example.test/", false},
    {"https://example.test", "wss://example.test/", false},
    {"https://example.test", "https://example.test:8443/", false},
    {"https://example.test", "https://www.example.test/", false},
    {"https://example.test", "https://example.test.evil/", false},
    {"https://example.test", "https://evilexample.test/", false},
    {"https://example.test", "https://evil.test/?u=https://example.test/", false},
    {"https://example.test", "https://evil.test/#https://example.test", false},
    {"https://example.test", "not a url", false},
    {"https://example.test/", "https://example.test/deep/path", true},  // "/" is no path either
    {"https://example.test/?#", "https://example.test/a?b#c", true},    // nor empty query/hash
    {"https://example.test?x=1", "https://example.test/any?x=1", true},
    {"https://example.test#top", "https://example.test/any#top", true},
    // A leading wildcard label: one or more labels, never the host itself.
    {"https://*.example.test", "https://www.example.test/app", true},
    {"https://*.example.test", "https://a.b.example.test/", true},
    {"https://*.example.test", "https://user:pw@www.example.test/", true},
    {"https://*.example.test", "https://example.test/", false},
    {"https://*.example.test", "https://wwwexample.test/", false},
    {"https://*.example.test", "https://www.example.test.evil/", false},
    {"https://*.example.test", "http://www.example.test/", false},
    // Punycode: the pattern's host and the page's host are compared in their ASCII form.
    {"https://b\xC3\xBC" "cher.test", "https://xn--bcher-kva.test/", true},
    {"https://xn--bcher-kva.test", "https://B\xC3\x9C" "CHER.test/", true},
    {"https://*.b\xC3\xBC" "cher.test", "https://shop.xn--bcher-kva.test/", true},
    // The host of a scheme that is not special is case-sensitive, as the parser keeps it.
    {"myapp://Open", "myapp://Open/photo", true},
    {"myapp://Open", "myapp://open/photo", false},
    {"*://Example.TEST", "https://example.test/", true},
    {"*://Example.TEST", "myapp://Example.TEST/", true},
    {"*://Example.TEST", "myapp://example.test/", false},
    // What a pattern names is matched exactly.
    {"https://example.test:8443", "https://example.test:8443/x", true},
    {"https://example.test:8443", "https://example.test/", false},
    {"https://example.test:*", "https://example.test:1234/", true},
    {"https://user@example.test", "https://user@example.test/", true},
    {"https://user@example.test", "https://user:any@example.test/", true},  // no password named
    {"https://user@example.test", "https://example.test/", false},
    {"https://example.test/app", "https://example.test/app", true},
    {"https://example.test/app", "https://example.test/app/more", false},
    {"https://example.test/app?mode=1", "https://example.test/app?mode=1", true},
    {"https://example.test/app/*", "https://example.test/app/more", true},
    {"https://example.test/*.html", "https://example.test/a/b.html", true},
    {"https://example.test/*.html", "https://example.test/a/b.htm", false},
    {"https://example.test/?mode=1", "https://example.test/?mode=1", true},
    {"https://example.test/?mode=1", "https://example.test/?mode=2", false},
    {"https://example.test/#top", "https://example.test/#top", true},
    {"https://example.test/#top", "https://example.test/", false},
    {"https://*", "https://anything.test/", true},
    {"*://example.test", "http://example.test/", true},
    {"HTTPS://Example.TEST", "https://example.test/", true},
    // Escapes: the next character is literal text, and a separator still separates.
    {"https://example.test/a\\*", "https://example.test/a*", true},
    {"https://example.test/a\\*", "https://example.test/ab", false},
    {"https://example.test/a\\?b", "https://example.test/a?b", true},
    {"https://example.test/a\\+b", "https://example.test/a+b", true},
    {"https://foo\\:bar@example.test", "https://foo:bar@example.test/", true},
    {"https://foo\\:bar@example.test", "https://foo:baz@example.test/", false},
    {"https://exa\\mple.test", "https://example.test/", true},
    {"https://[\\:\\:1]", "https://[0:0::1]/", true},
    // Literal text is written as the parser writes a URL.
    {"https://example.test/a b", "https://example.test/a%20b", true},
    {"https://example.test/a/../b", "https://example.test/b", true},
    {"https://example.test/?q=\"", "https://example.test/?q=%22", true},
    {"https://example.test:0443", "https://example.test/", true},
    {"https://\xC3\xA9t\xC3\xA9@example.test", "https://%C3%A9t%C3%A9@example.test/", true},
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

struct RefusedCase {
  const char* pattern;
  const char* reason;  // part of the error message
};

// Syntax outside the supported subset is refused with its name, never read with another meaning.
const RefusedCase refused_cases[] = {
    {"example.test", "no scheme"},
    {"://example.test", "scheme \"\" is empty"},
    {"1http://example.test", "is no scheme"},
    {"ht tp://example.test", "is no scheme"},
    {"https://", "no host"},
    {"myapp:/path", "no host"},
    {"https://www.*.example.test", "whole leading label"},
    {"https://*example.test", "whole leading label"},
    {"https://*.", "whole leading label"},
    {"https://exa mple.test", "is no valid host"},
    {"https://example.test:80a", "is no port number"},
    {"https://example.test:65536", "65535"},
    {"https://[::1", "\":\" that starts no group name"},
    {"https://[::1]/", "\":\" that starts no group name"},
    {"https://example.test/a\\", "lone \\"},
    {"https://example.test/:id", "named group :id"},
    {"https://user:pass@example.test", "named group :pass"},
    {"https://example.test/(a|b)", "regular expression"},
    {"https://(sub.)example.test/", "regular expression"},
    {"https://{sub.}?example.test/foo", "braces"},
    {"https://example.test/{a}?", "braces"},
    {"https://example.test/*?foo", "* with the modifier ?"},
    {"https://example.test/**", "* with the modifier *"},
    {"https://example.test/a+", "modifier +"},
    {"git+ssh://example.test", "modifier +"},
};

TEST(UrlPattern, RefusesSyntaxItDoesNotSupportAndSaysWhy) {
  for (const RefusedCase& c : refused_cases) {
    const weft::Result<weft::UrlPattern> pattern = weft::compile_url_pattern(c.pattern);
    ASSERT_FALSE(pattern.ok()) << c.pattern;
    EXPECT_NE(pattern.error().message.find(c.reason), std::string::npos)
        << c.pattern << ": " << pattern.error().message;
  }
}

}  // namespace
