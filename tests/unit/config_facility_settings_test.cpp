/*
 * Checks the facility settings builder. Given an endpoint and a key, it must produce only the
 * deep-link and updater sections with the exact JSON shown. By default, its updater endpoint must
 * be an HTTPS URL on the release host.
 */
#include <gtest/gtest.h>

#include <string>

#include "deployment_settings.h"
#include "facility_settings.h"
#include "weft/url.h"

namespace {

TEST(ConfigFacilitySettings, HoldsTheDeepLinkAndUpdaterSectionsOnly) {
  const weft::FacilitySettings settings =
      tessivar::facility_settings("https://releases.test/update.json", "KEY");
  ASSERT_EQ(settings.size(), 2u);
  // Comparing the dumped text pins every key and value of the section at once.
  EXPECT_EQ(settings.at("deep-link").dump(), R"({"desktop":{"schemes":["tessivar"]}})");
  EXPECT_EQ(settings.at("updater").dump(),
            R"({"active":true,"endpoints":["https://releases.test/update.json"],"pubkey":"KEY"})");
  EXPECT_EQ(settings.count("fs"), 0u);
  EXPECT_EQ(settings.count("shell"), 0u);
}

TEST(ConfigFacilitySettings, UpdaterPointsAtTheReleaseManifestOverHttps) {
  const weft::FacilitySettings settings = tessivar::facility_settings();
  const weft::Json& updater = settings.at("updater");
  ASSERT_EQ(updater.at("endpoints").size(), 1u);
  auto endpoint = weft::parse_url(updater.at("endpoints")[0].get<std::string>());
  // On a parse failure, the parser's message is printed with the assertion.
  ASSERT_TRUE(endpoint.ok()) << endpoint.error().message;
  EXPECT_EQ(endpoint->scheme(), "https");
  EXPECT_EQ(endpoint->hostname(), tessivar::deployment::release_host);
  EXPECT_EQ(endpoint->pathname(), "/tessivar-public/releases/update.json");

  const std::string pubkey = updater.at("pubkey").get<std::string>();
  EXPECT_EQ(pubkey, tessivar::deployment::update_public_key);
  // The built-in key is pinned to the deployment constant and also to a length of 152 characters.
  EXPECT_EQ(pubkey.size(), 152u);
  EXPECT_EQ(updater.at("active"), true);
}

}  // namespace
