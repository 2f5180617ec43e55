#include "weft/url.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "url_internal.h"
#include "weft/json.h"

namespace {

// The data is written for JavaScript, whose strings may hold a lone surrogate; the web platform
// hands such a string to the URL parser with U+FFFD in its place, and so does this loader.
std::string with_lone_surrogates_replaced(const std::string& json) {
  auto lower = [&](std::size_t at) { return std::tolower(static_cast<unsigned char>(json[at])); };
  // "\uD8.." to "\uDB.." starts a high surrogate, "\uDC.." to "\uDF.." a low one.
  auto surrogate_at = [&](std::size_t at, char first_low, char first_high) {
    return at + 6 <= json.size() && json[at] == '\\' && json[at + 1] == 'u' && lower(at + 2) == 'd' &&
           lower(at + 3) >= first_low && lower(at + 3) <= first_high;
  };
  std::string out;
  for (std::size_t at = 0; at < json.size();) {
    const bool high = surrogate_at(at, '8', 'b');
    if (high && surrogate_at(at + 6, 'c', 'f')) {
      out.append(json, at, 12);
      at += 12;
    } else if (high || surrogate_at(at, 'c', 'f')) {
      out += "\\ufffd";
      at += 6;
    } else {
      const std::size_t step = json[at] == '\\' ? 2 : 1;  // an escape never starts a surrogate
      out.append(json, at, step);
      at += step;
    }
  }
  return out;
}

weft::Json load_test_data(const std::string& name) {
  std::ifstream file(TESSIVAR_SOURCE_DIR "/tests/data/url/" + name);
  EXPECT_TRUE(file) << "cannot read " << name;
  std::ostringstream text;
  text << file.rdbuf();
  return weft::Json::parse(with_lone_surrogates_replaced(text.str()));
}

// Compares one case and returns a description of each difference ("" when it passes).
std::string check_case(const weft::Json& test) {
  const std::string input = test.at("input").get<std::string>();
  const bool expect_failure = test.value("failure", false);
  std::optional<weft::Result<weft::Url>> base;
  if (!test.at("base").is_null()) {
    base.emplace(weft::parse_url(test.at("base").get<std::string>()));
    if (!base->ok()) return expect_failure ? "" : "base does not parse";
  }
  const weft::Result<weft::Url> url = weft::parse_url(input, base ? &base->value() : nullptr);
  if (expect_failure) return url.ok() ? "parsed as " + url->href() + " but should fail" : "";
  if (!url.ok()) return "failed: " + url.error().message;

  const std::pair<const char*, std::string> parts[] = {
      {"href", url->href()},         {"protocol", url->protocol()}, {"username", url->username()},
      {"password", url->password()}, {"host", url->host()},         {"hostname", url->hostname()},
      {"port", url->port()},         {"pathname", url->pathname()}, {"search", url->search()},
      {"hash", url->hash()},         {"origin", url->origin()}};
  std::string differences;
  for (const auto& [name, actual] : parts) {
    if (!test.contains(name)) continue;
    const std::string expected = test.at(name).get<std::string>();
    if (actual != expected) differences += std::string(name) + " \"" + actual + "\" != \"" + expected + "\"; ";
  }
  return differences;
}

TEST(Url, PassesTheWebPlatformTestData) {
  std::ostringstream failures;
  for (const weft::Json& test : load_test_data("urltestdata.json")) {
    if (!test.is_object()) continue;  // comments
    const std::string difference = check_case(test);
    if (!difference.empty()) {
      failures << "input " << test.at("input").dump() << " base " << test.at("base").dump() << ": "
               << difference << "\n";
    }
  }
  EXPECT_EQ(failures.str(), "");
}

// Each case is the host of a special URL and its ASCII form, or null for a host that must fail.
// The one empty input stands for UTS #46's empty answer: a special URL cannot have an empty host,
// so the host parser must refuse it.
TEST(Url, HostsPassTheIdnaTestData) {
  std::ostringstream failures;
  for (const weft::Json& test : load_test_data("IdnaTestV2.json")) {
    if (!test.is_object()) continue;  // header lines
    const std::string input = test.at("input").get<std::string>();
    const weft::Json& output = test.at("output");
    const std::optional<std::string> expected =
        output.is_null() || input.empty() ? std::nullopt : std::optional(output.get<std::string>());
    const std::optional<std::string> actual = weft::url_detail::parse_host(input, true);
    if (actual != expected) {
      failures << "input " << test.at("input").dump() << " (" << test.value("comment", "") << "): "
               << actual.value_or("failure") << " != " << output.dump() << "\n";
    }
  }
  EXPECT_EQ(failures.str(), "");
}

}  // namespace

namespace {

weft::Url parse(std::string_view input) { return weft::parse_url(input).unwrap(); }

TEST(Url, DeepLinkOfANonSpecialScheme) {
  const weft::Url url = parse("myapp://open/photo?id=1#top");
  EXPECT_EQ(url.scheme(), "myapp");
  EXPECT_FALSE(url.is_special());
  EXPECT_TRUE(url.has_host());
  EXPECT_FALSE(url.has_opaque_path());
  EXPECT_EQ(url.hostname(), "open");
  EXPECT_EQ(url.pathname(), "/photo");
  EXPECT_EQ(url.search(), "?id=1");
  EXPECT_EQ(url.origin(), "null");
  EXPECT_EQ(url.href_without_fragment(), "myapp://open/photo?id=1");
  EXPECT_EQ(url.path_segments(), (std::vector<std::string>{"photo"}));
}

TEST(Url, PortNumberLeavesOutTheSchemeDefault) {
  EXPECT_EQ(parse("http://h:8080/").port_number(), 8080);
  EXPECT_EQ(parse("https://h:443/").port_number(), std::nullopt);
  EXPECT_EQ(parse("https://h:443/").href(), "https://h/");
  EXPECT_EQ(parse("myapp://h:443/").port_number(), 443);
  EXPECT_FALSE(weft::parse_url("http://h:65536/").ok());
  EXPECT_FALSE(weft::parse_url("http://h:99999999999999999999/").ok());
}

TEST(Url, EmptyQueryAndFragmentDifferFromAbsentOnes) {
  const weft::Url empty = parse("https://a/?#");
  EXPECT_EQ(empty.query(), std::string());
  EXPECT_EQ(empty.fragment(), std::string());
  EXPECT_EQ(empty.search(), "");
  EXPECT_EQ(empty.href(), "https://a/?#");
  EXPECT_EQ(empty.href_without_fragment(), "https://a/?");
  const weft::Url absent = parse("https://a/");
  EXPECT_EQ(absent.query(), std::nullopt);
  EXPECT_EQ(absent.fragment(), std::nullopt);
}

TEST(Url, InvalidUtf8BecomesReplacementCharacters) {
  // A lone continuation byte, a truncated sequence, an overlong form and a surrogate.
  EXPECT_EQ(parse("https://a/\x80\xE2\x82/\xC0\xAF\xED\xA0\x80?\xFF#\xF4\x90").href(),
            "https://a/%EF%BF%BD%EF%BF%BD/%EF%BF%BD%EF%BF%BD%EF%BF%BD%EF%BF%BD%EF%BF%BD"
            "?%EF%BF%BD#%EF%BF%BD%EF%BF%BD");
  EXPECT_FALSE(weft::parse_url("https://\xFF/").ok());
  EXPECT_FALSE(weft::parse_url("https://%FF/").ok());
}

TEST(Url, HostsThroughIdna) {
  EXPECT_EQ(parse("https://\xC3\x91.com/").hostname(), "xn--ida.com");
  EXPECT_EQ(parse("https://\xC3\xB1..com/").hostname(), "xn--ida..com");  // empty labels stay
  EXPECT_EQ(parse("https://%3C%CC%B8/").hostname(), "xn--gdh");  // "<" and U+0338 compose
  // Symbols that UTS #46 keeps valid though IDNA2008 disallows them, written out and as A-labels.
  EXPECT_EQ(parse("http://\xF0\x9F\x9A\xB2.com/").hostname(), "xn--h78h.com");
  EXPECT_EQ(parse("http://xn--h78h.com/").hostname(), "xn--h78h.com");
  EXPECT_EQ(parse("https://%e2%98%83/").hostname(), "xn--n3h");
  // A NUL inside a label that goes through IDNA must not cut the label short.
  EXPECT_FALSE(weft::parse_url("https://a%00%C3%B1/").ok());
}

TEST(Url, BaseGivenAsText) {
  EXPECT_EQ(weft::parse_url("../c?d", std::string_view("https://h/a/b/")).value().href(),
            "https://h/a/c?d");
  const weft::Result<weft::Url> bad_base = weft::parse_url("c", std::string_view("no scheme"));
  ASSERT_FALSE(bad_base.ok());
  EXPECT_NE(bad_base.error().message.find("base"), std::string::npos);
}

}  // namespace
