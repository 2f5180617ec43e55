/*
 * Tests build_updater, which combines a JSON settings object with UpdaterOptions into an Updater.
 * Endpoints and pubkey come from the settings; version, executable arguments, target and exit hook
 * come from the options; the user agent is weft-updater/ plus updater_version. Settings without a
 * usable https endpoint list or a non-empty key are refused. The last test checks that the
 * platform services report a linux target name.
 */
#include <gtest/gtest.h>

#include "support/test_platform.h"
#include "weft/updater.h"

namespace {

weft::UpdaterOptions options() {
  weft::UpdaterOptions options;
  options.current_version = weft::parse_semver("0.4.0").value();
  options.current_exe_args = {"/opt/app/program", "app://open"};
  options.target = "linux-x86_64";
  return options;
}

TEST(UpdaterSettings, TakesEndpointsAndKeyAndIgnoresUnknownKeys) {
  bool hook_ran = false;
  auto with_hook = options();
  // The hook captures a local by reference, so calling it through the updater proves the same
  // callable was passed on.
  with_hook.on_before_exit = [&] { hook_ran = true; };
  // "active" is not a field the updater reads, and the test expects it to be ignored rather than
  // refused.
  const auto settings = weft::Json::parse(R"({"active": true,
      "endpoints": ["https://releases.example/app/update.json", "HTTPS://mirror.example/update.json"],
      "pubkey": "a2V5"})");

  const auto updater = weft::build_updater(settings, with_hook);
  ASSERT_TRUE(updater.ok()) << updater.error().message;
  // The second endpoint's upper-case "HTTPS" scheme comes back lower case.
  EXPECT_EQ(updater->endpoints, (std::vector<std::string>{"https://releases.example/app/update.json",
                                                          "https://mirror.example/update.json"}));
  EXPECT_EQ(updater->pubkey, "a2V5");
  EXPECT_EQ(weft::to_string(updater->current_version), "0.4.0");
  EXPECT_EQ(updater->current_exe_args, (std::vector<std::string>{"/opt/app/program", "app://open"}));
  EXPECT_EQ(updater->target, "linux-x86_64");
  EXPECT_EQ(updater->http.user_agent, "weft-updater/" + std::string(weft::updater_version));
  // The settings give no CA file or install path, so both stay empty.
  EXPECT_FALSE(updater->http.ca_file.has_value());
  EXPECT_FALSE(updater->install_path.has_value());
  ASSERT_TRUE(updater->on_before_exit);
  updater->on_before_exit();
  EXPECT_TRUE(hook_ran);
}

TEST(UpdaterSettings, RefusesSettingsWithoutUsableEndpointsOrKey) {
  // Cases: null, no endpoints, an empty list, a string instead of a list, a non-string entry, an
  // http scheme, a file URL among valid ones, https with no host, a host with a space, a missing
  // key and an empty key.
  const char* const cases[] = {
      R"(null)",
      R"({"pubkey": "a2V5"})",
      R"({"endpoints": [], "pubkey": "a2V5"})",
      R"({"endpoints": "https://releases.example/update.json", "pubkey": "a2V5"})",
      R"({"endpoints": [42], "pubkey": "a2V5"})",
      R"({"endpoints": ["http://releases.example/update.json"], "pubkey": "a2V5"})",
      R"({"endpoints": ["https://releases.example/update.json", "file:///etc/update.json"], "pubkey": "a2V5"})",
      R"({"endpoints": ["https://"], "pubkey": "a2V5"})",
      R"({"endpoints": ["https://bad host/update.json"], "pubkey": "a2V5"})",
      R"({"endpoints": ["https://releases.example/update.json"]})",
      R"({"endpoints": ["https://releases.example/update.json"], "pubkey": ""})",
  };
  for (const char* text : cases) {
    EXPECT_FALSE(weft::build_updater(weft::Json::parse(text), options()).ok()) << text;
  }
}

TEST(UpdaterSettings, TargetNamesThisSystem) {
  // Only the "linux-" prefix is checked; what follows depends on the machine running the test.
  EXPECT_TRUE(test_support::services().update_target().starts_with("linux-"));
}

}  // namespace
