/*
 * Tests parse_release_manifest. Given manifest JSON text, the running version and a target
 * platform name, it returns a Release when the manifest's version is newer, an empty optional when
 * it is not, and an error when the text cannot be used. The cases cover the fields copied into the
 * Release, semantic version precedence with a leading v, prerelease and build parts, many kinds of
 * malformed input, and brackets inside strings.
 */
#include <gtest/gtest.h>

#include "weft/updater.h"

namespace {

// Every test compares against this running version.
const weft::SemVer running = weft::parse_semver("0.4.0").value();

// Only the version varies. The windows entry means the parser has to pick the entry by target.
std::string manifest_with_version(std::string_view version) {
  return R"({"version": ")" + std::string(version) + R"(", "notes": "Fixes", "pub_date": "2026-12-01T10:00:00Z",
    "platforms": {"linux-x86_64": {"url": "https://releases.example/app-0.5.0", "signature": "c2ln"},
                  "windows-x86_64": {"url": "https://releases.example/app-0.5.0.msi", "signature": "d2lu"}}})";
}

TEST(ReleaseManifest, ReadsANewerReleaseForTheTarget) {
  const auto release = weft::parse_release_manifest(manifest_with_version("0.5.0"), running, "linux-x86_64");
  ASSERT_TRUE(release.ok()) << release.error().message;
  ASSERT_TRUE(release->has_value());
  const weft::Release& found = **release;
  EXPECT_EQ(weft::to_string(found.version), "0.5.0");
  EXPECT_EQ(found.notes, "Fixes");
  EXPECT_EQ(found.pub_date, "2026-12-01T10:00:00Z");
  EXPECT_EQ(found.target, "linux-x86_64");
  EXPECT_EQ(found.download_url, "https://releases.example/app-0.5.0");
  EXPECT_EQ(found.signature, "c2ln");
}

TEST(ReleaseManifest, ComparesVersionsByPrecedence) {
  // 0.4.1-beta.1 is newer because 0.4.1 beats 0.4.0 before the prerelease counts, 0.4.0-rc.1 ranks
  // below 0.4.0, +build.7 is ignored so the version equals 0.4.0, and one leading v is accepted.
  const std::pair<const char*, bool> cases[] = {
      {"0.5.0", true},     {"v0.5.0", true},        {"0.4.1", true},   {"1.0.0", true},
      {"0.4.1-beta.1", true}, {"0.4.0", false},     {"v0.4.0", false}, {"0.4.0+build.7", false},
      {"0.4.0-rc.1", false}, {"0.3.9", false},      {"0.0.1", false},
  };
  for (const auto& [version, newer] : cases) {
    const auto release = weft::parse_release_manifest(manifest_with_version(version), running, "linux-x86_64");
    ASSERT_TRUE(release.ok()) << version << ": " << release.error().message;
    EXPECT_EQ(release->has_value(), newer) << version;
  }
}

TEST(ReleaseManifest, RefusesManifestsThatCannotBeRead) {
  const std::string deep = std::string(100, '[') + std::string(100, ']');
  // Puts 40 nested arrays where the notes string belongs.
  const std::string deep_in_notes = R"({"version": "0.5.0", "notes": )" + std::string(40, '[') +
                                    std::string(40, ']') + R"(, "platforms": {}})";
  // These include a non-object top level, a missing or non-string or partial version, "vv" with
  // two v's, missing or array platforms, non-string notes, no entry for the target, an entry
  // lacking url or signature, and an entry that is a bare string.
  const std::string cases[] = {
      "",
      "not json",
      R"({"version": "0.5.0", )",
      R"(["0.5.0"])",
      R"({"platforms": {}})",
      R"({"version": 5, "platforms": {}})",
      R"({"version": "five", "platforms": {}})",
      R"({"version": "0.5", "platforms": {}})",
      R"({"version": "vv0.5.0", "platforms": {}})",
      R"({"version": "0.5.0"})",
      R"({"version": "0.5.0", "platforms": []})",
      R"({"version": "0.5.0", "notes": 3, "platforms": {}})",
      R"({"version": "0.5.0", "platforms": {"windows-x86_64": {"url": "https://r.example/a", "signature": "c2ln"}}})",
      R"({"version": "0.5.0", "platforms": {"linux-x86_64": {"signature": "c2ln"}}})",
      R"({"version": "0.5.0", "platforms": {"linux-x86_64": {"url": "https://r.example/a"}}})",
      R"({"version": "0.5.0", "platforms": {"linux-x86_64": "https://r.example/a"}})",
      deep,
      deep_in_notes,
  };
  for (const auto& text : cases) {
    EXPECT_FALSE(weft::parse_release_manifest(text, running, "linux-x86_64").ok()) << text.substr(0, 80);
  }
}

// When the version is not newer, the target's platform entry is not needed, so an empty platforms
// object still succeeds.
TEST(ReleaseManifest, NotNewerNeedsNoEntryForThisPlatform) {
  const auto release = weft::parse_release_manifest(R"({"version": "0.4.0", "platforms": {}})", running,
                                                    "linux-x86_64");
  ASSERT_TRUE(release.ok()) << release.error().message;
  EXPECT_FALSE(release->has_value());
}

TEST(ReleaseManifest, BracketsInsideTextsDoNotCountAsNesting) {
  // In the JSON text this is 100 '[' then \" then {{{; after unescaping, notes must equal 100 '['
  // followed by "{{{. So brackets and braces inside a string, even after an escaped quote, must
  // not be taken as nesting.
  const std::string notes = std::string(100, '[') + "\\\"{{{";
  const auto release = weft::parse_release_manifest(
      R"({"version": "0.5.0", "notes": ")" + notes + R"(", "platforms": {"linux-x86_64": {"url": "https://r.example/a", "signature": "c2ln"}}})",
      running, "linux-x86_64");
  ASSERT_TRUE(release.ok()) << release.error().message;
  EXPECT_EQ((*release)->notes, std::string(100, '[') + "\"{{{");
}

}  // namespace
