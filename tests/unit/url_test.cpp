#include "weft/url.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "weft/json.h"

namespace {

// Inputs whose expected result differs only because libidn2 implements IDNA2008 with UTS #46
// mapping: it rejects code points that IDNA2008 disallows even where UTS #46 marks them valid.
const std::set<std::string>& idna_library_differences() {
  static const std::set<std::string> inputs = {
      // U+2603 SNOWMAN is valid (NV8) in UTS #46 but DISALLOWED in IDNA2008.
      "ftp://%e2%98%83",
      "https://%e2%98%83",
  };
  return inputs;
}

weft::Json load_url_test_data() {
  std::ifstream file(TESSIVAR_SOURCE_DIR "/tests/data/url/urltestdata.json");
  EXPECT_TRUE(file) << "cannot read urltestdata.json";
  return weft::Json::parse(file);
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
  const weft::Json data = load_url_test_data();
  int passed = 0, excepted = 0;
  std::ostringstream failures;
  for (const weft::Json& test : data) {
    if (!test.is_object()) continue;  // comments
    const std::string input = test.at("input").get<std::string>();
    const std::string difference = check_case(test);
    if (idna_library_differences().count(input)) {
      ++excepted;
      EXPECT_NE(difference, "") << "listed as an IDNA library difference but passes: " << input;
      continue;
    }
    if (difference.empty()) {
      ++passed;
    } else {
      failures << "input \"" << input << "\" base " << test.at("base").dump() << ": " << difference
               << "\n";
    }
  }
  EXPECT_EQ(failures.str(), "");
  RecordProperty("passed", passed);
  RecordProperty("excepted", excepted);
  std::cout << "URL cases passed: " << passed << ", excepted: " << excepted << "\n";
}

}  // namespace

namespace {

weft::Url parse(std::string_view input) { return weft::parse_url(input).expect("test URL"); }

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
