/*
 * Builds the application context once per test from an asset access that serves nothing. The tests
 * then check that the context declares only the main window, holds settings for exactly two
 * facilities and carries version 0.4.0. They also check that it keeps the given assets and the
 * shared icon and script tables in place rather than copies.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "build_app_context.h"
#include "built_in_config.h"
#include "default_window_icon.h"
#include "weft/context.h"

namespace {

// Stands in for the embedded record: the context must carry exactly the access it was given.
class NoAssets final : public weft::AssetAccess {
 public:
  // Every lookup misses, iteration visits nothing and no page hashes exist, so nothing in the
  // context can come from assets.
  std::optional<std::vector<std::uint8_t>> get(std::string_view) const override {
    return std::nullopt;
  }
  void for_each(const std::function<void(std::string_view, std::span<const std::uint8_t>)>&)
      const override {}
  std::vector<weft::CspHash> page_hashes(std::string_view) const override { return {}; }
};

class ConfigContext : public testing::Test {
 protected:
  void SetUp() override {
    auto assets = std::make_unique<NoAssets>();
    // The raw pointer is taken before ownership moves into the context, so a later test can
    // compare it with what the context stored.
    given_assets_ = assets.get();
    context_ = tessivar::build_app_context(std::move(assets));
  }

  const weft::AssetAccess* given_assets_ = nullptr;
  weft::GeneratedContext context_;
};

TEST_F(ConfigContext, DeclaresOnlyTheMainWindow) {
  ASSERT_EQ(context_.config.windows.size(), 1u);
  EXPECT_NE(weft::find_window_settings(context_.config, "main"), nullptr);
  EXPECT_EQ(weft::find_window_settings(context_.config, "settings"), nullptr);
}

TEST_F(ConfigContext, OnlyDeepLinkAndUpdaterHaveSettings) {
  const weft::FacilitySettings& settings = context_.config.facility_settings;
  ASSERT_EQ(settings.size(), 2u);
  ASSERT_EQ(settings.count("deep-link"), 1u);
  // With exactly two sections and deep-link among them, at() finds updater only if it is the other
  // one.
  const weft::Json& updater = settings.at("updater");
  EXPECT_EQ(updater.at("active"), true);
  EXPECT_EQ(updater.at("endpoints").size(), 1u);
  for (const char* facility : {"shell", "opener", "fs", "os", "process", "dialog",
                               "notification"}) {
    EXPECT_EQ(settings.count(facility), 0u) << facility;
  }
}

TEST_F(ConfigContext, PackageVersionIsZeroFourZero) {
  const weft::SemVer& version = context_.package_info.version;
  // unwrap aborts the test if the literal fails to parse.
  EXPECT_EQ(version, weft::parse_semver("0.4.0").unwrap());
  EXPECT_LT(version, weft::parse_semver("0.4.1").unwrap());
  // Formatting the parsed version must give back the record's version text, which ties the package
  // info to the config.
  EXPECT_EQ(weft::to_string(version), context_.config.version);
}

TEST_F(ConfigContext, CarriesTheGivenAssetsAndTheSharedTablesInPlace) {
  EXPECT_EQ(context_.assets.get(), given_assets_);
  // Equal data pointers mean the same storage, not an equal copy.
  EXPECT_EQ(context_.default_window_icon.rgba.data(),
            tessivar::default_window_icon().rgba.data());
  EXPECT_EQ(context_.page_api_scripts.data(), weft::builtin_page_api_scripts().data());
  EXPECT_EQ(context_.page_api_scripts.size(), weft::builtin_page_api_scripts().size());
  // The access table must hold 20 manifests and 2 global scopes.
  EXPECT_EQ(context_.access_table.manifests.size(), 20u);
  EXPECT_EQ(context_.access_table.global_scopes.size(), 2u);
}

}  // namespace
