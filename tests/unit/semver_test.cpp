/*
 * Tests the semantic version parser, the printing of a parsed version back to text, and precedence
 * ordering. Each test feeds literal version texts through parse_semver. The parsed helper turns a
 * text that fails into a recorded test failure plus a default SemVer, so one bad text does not
 * stop the remaining checks. Order is checked both through compare, whose sign gives the result,
 * and through the <, == and != operators.
 */
#include "weft/semver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using weft::parse_semver;
using weft::SemVer;

SemVer parsed(const std::string& text) {
  auto version = parse_semver(text);
  // The error message is read only when parsing failed, because error() exists only then.
  EXPECT_TRUE(version.ok()) << text << ": " << (version.ok() ? "" : version.error().message);
  return version.ok() ? *version : SemVer{};
}

TEST(SemVer, ParsesEveryPart) {
  // Pre-release and build parts are split on dots. The dash in "x-y" and "sha-5" stays inside one
  // identifier, and "007" keeps its zeros because it is build metadata.
  const SemVer version = parsed("1.20.300-rc.1.x-y+build.007.sha-5");
  EXPECT_EQ(version.major, 1u);
  EXPECT_EQ(version.minor, 20u);
  EXPECT_EQ(version.patch, 300u);
  EXPECT_EQ(version.pre_release, (std::vector<std::string>{"rc", "1", "x-y"}));
  EXPECT_EQ(version.build, (std::vector<std::string>{"build", "007", "sha-5"}));
}

TEST(SemVer, ValidTextsRoundTrip) {
  const char* const valid[] = {
      "0.0.0",
      "0.4.0",
      "1.2.3",
      "18446744073709551615.0.0",
      "1.0.0-0",
      "1.0.0-alpha",
      "1.0.0-alpha-1",       // a dash inside a pre-release identifier
      "1.0.0--",             // an identifier made of a dash
      "1.0.0-0a.00a",        // alphanumeric identifiers may start with zeros
      "1.0.0-99999999999999999999999",  // numeric pre-release identifiers have no size limit
      "1.0.0+001",           // build identifiers may have leading zeros
      "1.0.0-beta+exp.sha.5114f85",
  };
  for (const char* text : valid) {
    auto version = parse_semver(text);
    ASSERT_TRUE(version.ok()) << text << ": " << version.error().message;
    // Printing must reproduce the exact text, so each identifier is kept as written, leading zeros
    // in alphanumeric and build identifiers included.
    EXPECT_EQ(weft::to_string(*version), text);
  }
}

TEST(SemVer, RejectsInvalidTexts) {
  const char* const invalid[] = {
      "",
      "1",
      "1.2",
      "1.2.3.4",
      "v1.2.3",
      " 1.2.3",
      "1.2.3 ",
      "01.2.3",
      "1.02.3",
      "1.2.03",
      "-1.2.3",
      "1.2.3-",
      "1.2.3+",
      "1.2.3-a..b",
      "1.2.3-.a",
      "1.2.3-a.",
      "1.2.3+a..b",
      "1.2.3-01",
      "1.2.3-a.00",
      "1.2.3-a_b",
      "1.2.3+a+b",
      "1.2.3-é",
      "1..3",
      "1.2.x",
      "18446744073709551616.0.0",  // one past the 64-bit range
      "1.99999999999999999999.0",
  };
  // Each entry is broken in one way: missing or extra numeric parts, stray characters or spaces,
  // leading zeros in numeric parts, empty identifiers, characters outside ASCII letters, digits
  // and dash, or a numeric part too big for 64 bits.
  for (const char* text : invalid) {
    EXPECT_FALSE(parse_semver(text).ok()) << text;
  }
}

TEST(SemVer, PrecedenceFollowsTheStandardChain) {
  const char* const ascending[] = {
      "1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta", "1.0.0-beta.2",
      "1.0.0-beta.11", "1.0.0-rc.1", "1.0.0", "1.0.1", "1.1.0", "2.0.0", "2.1.0", "2.1.1",
      "10.0.0",
  };
  // The i + 1 < size bound visits each adjacent pair once, and every pair is checked both ways
  // round.
  for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
    const SemVer lower = parsed(ascending[i]);
    const SemVer higher = parsed(ascending[i + 1]);
    EXPECT_LT(weft::compare(lower, higher), 0) << ascending[i] << " < " << ascending[i + 1];
    EXPECT_GT(weft::compare(higher, lower), 0) << ascending[i + 1] << " > " << ascending[i];
    EXPECT_TRUE(lower < higher);
    EXPECT_FALSE(higher < lower);
    EXPECT_TRUE(lower != higher);
  }
}

TEST(SemVer, IdentifierOrderingRules) {
  struct Pair {
    const char* lower;
    const char* higher;
  };
  const Pair pairs[] = {
      {"1.0.0-2", "1.0.0-10"},          // numeric identifiers compare as numbers
      {"1.0.0-999", "1.0.0-a"},         // numeric below alphanumeric
      {"1.0.0-Z", "1.0.0-a"},           // alphanumeric by ASCII order
      {"1.0.0-alpha-1", "1.0.0-alpha1"},
      {"1.0.0-9999999999999999999999", "1.0.0-10000000000000000000000"},
      {"0.4.0", "0.4.1"},
  };
  for (const Pair& pair : pairs) {
    // "alpha-1" sorts below "alpha1" because '-' is 0x2D and '1' is 0x31 in ASCII. The two numbers
    // wider than 64 bits show that numeric identifiers still compare by value.
    EXPECT_LT(parsed(pair.lower), parsed(pair.higher)) << pair.lower << " < " << pair.higher;
  }
}

TEST(SemVer, BuildMetadataTakesNoPartInPrecedence) {
  EXPECT_EQ(parsed("1.0.0+a"), parsed("1.0.0+b"));
  EXPECT_EQ(parsed("1.0.0-rc.1+x"), parsed("1.0.0-rc.1"));
  EXPECT_EQ(weft::compare(parsed("1.0.0+1"), parsed("1.0.0")), 0);
  // Build metadata is ignored, so rc.1 stays a pre-release and sorts below the release whatever
  // the build parts hold.
  EXPECT_LT(parsed("1.0.0-rc.1+zzz"), parsed("1.0.0+aaa"));
}

TEST(SemVer, ErrorNamesTheText) {
  auto version = parse_semver("1.02.3");
  ASSERT_FALSE(version.ok());
  EXPECT_NE(version.error().message.find("1.02.3"), std::string::npos);
}

}  // namespace
