/*
 * Checks the product's built-in configuration record and related outputs. The record's identity
 * fields must match, and its policy and facility settings must equal what their own composer
 * functions return. The development URL, the single main window, the package info with its parsed
 * version, and the abort message of unwrapping an error are checked as well.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "built_in_config.h"
#include "content_security_policy.h"
#include "deployment_settings.h"
#include "facility_settings.h"

namespace {

TEST(ConfigBuiltInConfig, RecordHoldsTheProductsSettings) {
  const weft::BuiltInConfig config = tessivar::built_in_config();
  EXPECT_EQ(config.product_name, "Tessivar");
  EXPECT_EQ(config.version, "0.4.0");
  EXPECT_EQ(config.identifier, "com.tessivar.desktop");
  EXPECT_TRUE(config.with_global_page_api);
  EXPECT_EQ(config.content_security_policy, tessivar::content_security_policy());
  EXPECT_EQ(config.frontend_dist, "../dist");
  EXPECT_EQ(config.bundle_icons,
            (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png",
                                      "icons/128x128@2x.png", "icons/icon.icns",
                                      "icons/icon.ico"}));
  EXPECT_EQ(config.facility_settings, tessivar::facility_settings());
  ASSERT_TRUE(config.dev_url.has_value());
  // The development URL is built from the deployment web host, with a fixed path and a platform
  // query.
  EXPECT_EQ(config.dev_url->href(),
            "https://" + std::string(tessivar::deployment::web_host) + "/app?platform=macos");
}

TEST(ConfigBuiltInConfig, DeclaresTheMainWindowAndNoOther) {
  const weft::BuiltInConfig config = tessivar::built_in_config();
  ASSERT_EQ(config.windows.size(), 1u);
  const weft::WindowSettings* main_window = weft::find_window_settings(config, "main");
  ASSERT_NE(main_window, nullptr);
  EXPECT_EQ(main_window->url, "index.html");
  EXPECT_EQ(main_window->title, config.product_name);
  // Window lookup by label is exact and case-sensitive, so "Main" and the empty label both find
  // nothing.
  EXPECT_EQ(weft::find_window_settings(config, "Main"), nullptr);
  EXPECT_EQ(weft::find_window_settings(config, ""), nullptr);
}

TEST(ConfigBuiltInConfig, PackageInfoCarriesTheParsedVersion) {
  const weft::AppPackageInfo info = tessivar::app_package_info();
  EXPECT_EQ(info.name, "Tessivar");
  // The version text "0.4.0" splits into major 0, minor 4 and patch 0, with no pre-release or
  // build parts.
  EXPECT_EQ(info.version.major, 0u);
  EXPECT_EQ(info.version.minor, 4u);
  EXPECT_EQ(info.version.patch, 0u);
  EXPECT_TRUE(info.version.pre_release.empty());
  EXPECT_TRUE(info.version.build.empty());
  EXPECT_EQ(info.authors, "Kestrelworks");
  EXPECT_EQ(info.description, "Tessivar macOS shell");
  EXPECT_EQ(info.package_name, "tessivar-desktop");
  // The constant texts are referenced in place.
  EXPECT_EQ(info.authors.data(), tessivar::package_authors);
}

TEST(ConfigBuiltInConfigDeathTest, UnparsableBuiltInDataStopsWithTheErrorAndTheCallSite) {
  // The message must quote the error text and end with this test file's name and a line number, so
  // the location reported is where unwrap was called.
  EXPECT_DEATH(weft::Result<int>(weft::make_error("invalid host")).unwrap(),
               "called `Result::unwrap\\(\\)` on an `Err` value: invalid host at "
               ".*config_built_in_config_test\\.cpp:[0-9]+");
}

}  // namespace
