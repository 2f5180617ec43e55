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
  std::ifstream file(TESSIVAR_SHARED_DIR "/testdata/url/urltestdata.json");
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
