/*
 * Checks the deep-link payload parser. A JSON array of absolute URL strings yields those URLs,
 * normalised, in order, with duplicates kept. Anything else yields nullopt, including: any
 * non-string or relative element, malformed JSON, a byte-order mark, invalid UTF-8, a raw tab
 * inside a string, trailing content, or a trailing NUL.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "deep_link.h"

namespace {

using Urls = std::optional<std::vector<std::string>>;

struct Case {
  std::string payload;
  Urls expected;
};

TEST(DeepLinkPayload, AcceptsOnlyArraysOfAbsoluteUrls) {
  const Case cases[] = {
      {"[]", std::vector<std::string>{}},
      {"[\"tessivar://open/photo?id=1\"]", std::vector<std::string>{"tessivar://open/photo?id=1"}},
      {" \t\r\n[ \"tessivar://a\" ,\n\"https://example.test\" ] \n",
       std::vector<std::string>{"tessivar://a", "https://example.test/"}},
      {"[\"TESSIVAR://Open\"]", std::vector<std::string>{"tessivar://Open"}},
      {"[\"tessivar://a\",\"tessivar://a\"]", std::vector<std::string>{"tessivar://a", "tessivar://a"}},
      {"[\"tessivar:\\/\\/escaped\\u0041\"]", std::vector<std::string>{"tessivar://escapedA"}},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"\"tessivar://a\"", std::nullopt},
      {"{\"url\":\"tessivar://a\"}", std::nullopt},
      {"null", std::nullopt},
      {"42", std::nullopt},
      {"true", std::nullopt},
      {"[\"tessivar://a\",\"https://b.test\",3]", std::nullopt},
      {"[\"/just/a/path\"]", std::nullopt},
      {"[\"relative\"]", std::nullopt},
      {"[[\"tessivar://a\"]]", std::nullopt},
      {"[\"tessivar://a\",]", std::nullopt},
      {"[\"tessivar://a\"", std::nullopt},
      {"[\"tessivar://a\"] x", std::nullopt},
      {"[\"tessivar://a\"]]", std::nullopt},
      {"[\"tessivar://a\tb\"]", std::nullopt},
      {"\xEF\xBB\xBF[]", std::nullopt},
      {"[\"tessivar://\xFF\"]", std::nullopt},
      {std::string("[\"tessivar://a\"]\0", 17), std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tessivar::parse_deep_link_payload(c.payload), c.expected) << "payload: " << c.payload;
  }
}

}  // namespace
