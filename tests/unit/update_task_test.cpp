/*
 * Tests check_and_install_update end to end. A real updater fetches a manifest and a package from
 * a local HTTPS server, checks a real minisign signature and installs over a scratch copy of the
 * program. RecordingHost stands in for the user interface by recording dialogs and counting
 * restarts, but installs through this machine's services. The fixture builds a good release before
 * each test, and each test or failure case changes one thing in it. Tests skip when minisign,
 * python3 or openssl is missing.
 */
#include "support/test_platform.h"
#include "update_task.h"

#include <gtest/gtest.h>

#include <functional>

#include "deployment_settings.h"
#include "facility_settings.h"
#include "support/https_test_server.h"
#include "support/minisign_signer.h"
#include "support/scratch_folder.h"
#include "weft/base64.h"
#include "weft/minisign.h"

namespace {

namespace fs = std::filesystem;
using test_support::HttpsTestServer;
using test_support::MinisignSigner;
using test_support::read_file;

class RecordingHost final : public tessivar::UpdateHost {
 public:
  // Called on every check, so the updater is rebuilt from whatever the fixture's fields hold at
  // that moment.
  std::function<weft::Result<weft::Updater>()> make_updater;
  // The answer every dialog gets: false stands for "Later" and true for "Restart now".
  bool accept = false;
  // Mutable because the host's overrides are const.
  mutable std::vector<weft::MessageDialog> dialogs;
  mutable int restarts = 0;

  weft::Result<weft::Updater> build_updater() const override { return make_updater(); }
  bool show_message_dialog(const weft::MessageDialog& dialog) const override {
    dialogs.push_back(dialog);
    return accept;
  }
  void restart() const override { ++restarts; }
  weft::Status install_update(const weft::Updater& updater, const weft::VerifiedUpdate& update) const override {
    return test_support::services().install_update(updater, update);
  }
};

// Differs from "old program", so reading the file shows which one is in place.
const std::string new_program = "\x7f" "ELF Tessivar 0.5.0";

class UpdateTaskTest : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(folder / "keys");
    fs::create_directory(folder / "other-keys");
    fs::create_directory(folder / "server");
    fs::create_directory(folder / "app");
    signer = MinisignSigner::create(folder / "keys");
    // GTEST_SKIP in SetUp skips the test body as well, so no test reaches a missing signer or
    // server.
    if (!signer) GTEST_SKIP() << "the minisign program is not available";
    server = HttpsTestServer::start(folder / "server");
    if (!server) GTEST_SKIP() << "python3 or openssl is not available";

    program = folder / "app" / "tessivar";
    arrange_good_release();
  }

  // The default scene: version 0.5.0 published and correctly signed, the old program in place.
  void arrange_good_release() {
    // Rewrites everything the failure cases change: the program, routes, endpoint, updater maker
    // and manifest. Calling this again therefore returns to the good scene.
    test_support::write_file(program, "old program");
    // An empty route table drops any redirect or 404 that an earlier case set.
    server->set_routes(weft::Json::object());
    endpoint = server->url("/update.json");
    // Captures this, so a later change to endpoint or to the served files still reaches the next
    // build.
    host.make_updater = [this]() -> weft::Result<weft::Updater> {
      weft::UpdaterOptions options;
      // With 0.4.0 as the current version, a published 0.5.0 is newer and a published 0.4.0 is
      // not.
      options.current_version = weft::parse_semver("0.4.0").value();
      // Selects the linux-x86_64 entry of the manifest's platforms.
      options.target = "linux-x86_64";
      auto updater = weft::build_updater(
          weft::Json{{"active", true}, {"endpoints", {endpoint}}, {"pubkey", signer->public_key_base64()}},
          std::move(options));
      if (!updater) return updater;
      // Lets the updater verify the test server's certificate, which comes from the server's own
      // authority.
      updater->http.ca_file = server->ca_file();
      // The install replaces the scratch program.
      updater->install_path = program;
      return updater;
    };
    publish("0.5.0", new_program);
  }

  // Serves a release manifest for `version` and a package whose signature is `signed_bytes`'.
  void publish(std::string_view version, std::string_view package, std::optional<std::string> signed_bytes = {}) {
    // Normally the served bytes are the ones signed. A different signed_bytes makes the signature
    // cover other content, as in "package changed after signing".
    const std::string to_sign = signed_bytes.value_or(std::string(package));
    server->serve("package", package);
    server->serve("update.json", manifest(version, server->url("/package"), signature_of(to_sign, *signer)));
  }
  std::string signature_of(std::string_view bytes, const MinisignSigner& by) const {
    // sign answers the whole signature file's text, and its base64 is what the manifest carries.
    // value() throws if signing failed, which fails the test.
    return MinisignSigner::as_base64(by.sign(std::vector<std::uint8_t>(bytes.begin(), bytes.end())).value());
  }
  // The windows entry points to another URL, so the check that only /package was fetched shows the
  // linux entry was used.
  static std::string manifest(std::string_view version, const std::string& url, const std::string& signature) {
    return weft::Json{{"version", version},
                      {"notes", "Faster uploads"},
                      {"pub_date", "2026-12-01T10:00:00Z"},
                      {"platforms",
                       {{"linux-x86_64", {{"url", url}, {"signature", signature}}},
                        {"windows-x86_64", {{"url", url + ".msi"}, {"signature", signature}}}}}}
        .dump();
  }
  // Lists the program's folder, so tests can see that no temporary or backup file was left beside
  // the program.
  std::vector<std::string> app_folder_names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder / "app")) names.push_back(entry.path().filename());
    return names;
  }

  test_support::ScratchFolder folder;
  std::optional<MinisignSigner> signer;
  std::unique_ptr<HttpsTestServer> server;
  fs::path program;
  std::string endpoint;
  RecordingHost host;
};

TEST_F(UpdateTaskTest, NothingNewerDownloadsAndShowsNothing) {
  publish("0.4.0", new_program);
  const auto result = tessivar::check_and_install_update(host);
  ASSERT_TRUE(result.ok()) << result.error().message;
  // Only the manifest was fetched: nothing is downloaded when the version is not newer.
  EXPECT_EQ(server->requested_paths(), std::vector<std::string>{"/update.json"});
  EXPECT_TRUE(host.dialogs.empty());
  EXPECT_EQ(read_file(program), "old program");
}

TEST_F(UpdateTaskTest, InstallsANewerReleaseAndAsksToRestart) {
  const auto result = tessivar::check_and_install_update(host);
  ASSERT_TRUE(result.ok()) << result.error().message;

  const auto requests = server->requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].path, "/update.json");
  EXPECT_EQ(requests[1].path, "/package");
  // Header names are looked up in lower case, as RecordedRequest keeps them.
  EXPECT_EQ(requests[1].headers["accept"], "application/octet-stream");
  EXPECT_EQ(requests[1].headers["user-agent"], "weft-updater/" + std::string(weft::updater_version));
  EXPECT_EQ(read_file(program), new_program);
  EXPECT_EQ(app_folder_names(), std::vector<std::string>{"tessivar"});

  ASSERT_EQ(host.dialogs.size(), 1u);
  const auto& dialog = host.dialogs[0];
  EXPECT_EQ(dialog.title, "Update ready");
  EXPECT_EQ(dialog.message, "Tessivar 0.5.0 has been downloaded. Restart now to finish updating?");
  EXPECT_EQ(dialog.kind, weft::MessageDialog::Kind::info);
  EXPECT_EQ(dialog.ok_label, "Restart now");
  EXPECT_EQ(dialog.cancel_label, "Later");
  // accept is false, so the dialog answers "Later".
  EXPECT_EQ(host.restarts, 0) << "\"Later\" keeps the application running";
}

TEST_F(UpdateTaskTest, RestartNowRestarts) {
  host.accept = true;
  ASSERT_TRUE(tessivar::check_and_install_update(host).ok());
  EXPECT_EQ(host.dialogs.size(), 1u);
  EXPECT_EQ(host.restarts, 1);
}

TEST_F(UpdateTaskTest, ShowsTheVersionWithoutItsTagPrefix) {
  publish("v0.5.1", new_program);
  ASSERT_TRUE(tessivar::check_and_install_update(host).ok());
  ASSERT_EQ(host.dialogs.size(), 1u);
  EXPECT_EQ(host.dialogs[0].message, "Tessivar 0.5.1 has been downloaded. Restart now to finish updating?");
}

TEST_F(UpdateTaskTest, EveryFailureEndsTheTaskSilentlyAndLeavesTheProgram) {
  // A second key pair in its own folder, different from the configured key.
  const auto other_signer = MinisignSigner::create(folder / "other-keys");
  ASSERT_TRUE(other_signer.has_value());
  // The HTTPS server's own port under the plain http scheme, used as a redirect target that the
  // update must not follow.
  const std::string http_address = "http://127.0.0.1:" + std::to_string(server->port());

  struct Case {
    const char* what;
    std::function<void()> arrange;
  };
  // Each case changes one thing. "huge manifest" puts 3 << 20 = 3,145,728 spaces before a valid
  // manifest, which leaves it valid JSON, so only its size can fail it. "deeply nested manifest"
  // nests 5000 arrays.
  const Case cases[] = {
      {"no endpoint configured", [&] { host.make_updater = [] { return weft::build_updater(weft::Json::object(), {}); }; }},
      {"manifest unreachable", [&] { endpoint = "https://127.0.0.1:1/update.json"; }},
      {"manifest missing", [&] { endpoint = server->url("/absent.json"); }},
      {"manifest not JSON", [&] { server->serve("update.json", "<html>maintenance</html>"); }},
      {"manifest without platforms", [&] { server->serve("update.json", R"({"version": "0.5.0"})"); }},
      {"manifest without version", [&] { server->serve("update.json", R"({"platforms": {}})"); }},
      {"no package for this platform",
       [&] { server->serve("update.json", R"({"version": "0.5.0", "platforms": {"windows-x86_64": {"url": "https://x.example/a.msi", "signature": "c2ln"}}})"); }},
      {"huge manifest", [&] { server->serve("update.json", std::string(3 << 20, ' ') + read_file(server->files_folder() / "update.json")); }},
      {"deeply nested manifest", [&] { server->serve("update.json", std::string(5000, '[') + std::string(5000, ']')); }},
      {"manifest moved to plain http",
       [&] { server->set_routes({{"/update.json", {{"status", 302}, {"location", http_address + "/update.json"}}}}); }},
      {"package missing", [&] { server->set_routes({{"/package", {{"status", 404}}}}); }},
      {"package moved to plain http",
       [&] { server->set_routes({{"/package", {{"status", 302}, {"location", http_address + "/package"}}}}); }},
      {"package changed after signing", [&] { publish("0.5.0", new_program, new_program + "!"); }},
      {"package signed by another key",
       [&] { server->serve("update.json", manifest("0.5.0", server->url("/package"), signature_of(new_program, *other_signer))); }},
      {"signature not base64", [&] { server->serve("update.json", manifest("0.5.0", server->url("/package"), "%%%")); }},
      {"package not a Linux program", [&] { publish("0.5.0", "PK\x03\x04 zip archive"); }},
  };
  for (const auto& c : cases) {
    // Restores the good scene. Dialogs are cleared separately because arrange_good_release leaves
    // them, and restarts is never reset, so it must stay 0 through every case.
    arrange_good_release();
    host.dialogs.clear();
    c.arrange();
    EXPECT_FALSE(tessivar::check_and_install_update(host).ok()) << c.what;
    EXPECT_TRUE(host.dialogs.empty()) << c.what;
    EXPECT_EQ(host.restarts, 0) << c.what;
    // A failure must leave the old program in place, with nothing new beside it.
    EXPECT_EQ(read_file(program), "old program") << c.what;
    EXPECT_EQ(app_folder_names(), std::vector<std::string>{"tessivar"}) << c.what;
  }
}

// Checks the shipped settings. The updater section's endpoint must be the release manifest
// address, and its pubkey must decode from base64 to a key file that minisign parsing accepts.
TEST(UpdateSettings, TheBuiltInSectionMakesAnUpdaterWithAUsableKey) {
  const auto settings = tessivar::facility_settings();
  const auto updater = weft::build_updater(settings.at("updater"), {});
  ASSERT_TRUE(updater.ok()) << updater.error().message;
  EXPECT_EQ(updater->endpoints, std::vector<std::string>{tessivar::deployment::release_manifest_url});
  const auto key_file = weft::decode_base64(updater->pubkey);
  ASSERT_TRUE(key_file.ok());
  const auto key = weft::parse_minisign_public_key(std::string(key_file->begin(), key_file->end()));
  EXPECT_TRUE(key.ok()) << key.error().message;
}

// Only the title changes; the message and kind pass through.
TEST(UpdateDialog, SetsTheTitleAndKeepsTheRest) {
  weft::MessageDialog dialog;
  dialog.title = "Tessivar";
  dialog.message = "text";
  dialog.kind = weft::MessageDialog::Kind::warning;
  const auto titled = tessivar::set_update_dialog_title(dialog);
  EXPECT_EQ(titled.title, "Update ready");
  EXPECT_EQ(titled.message, "text");
  EXPECT_EQ(titled.kind, weft::MessageDialog::Kind::warning);
}

}  // namespace
