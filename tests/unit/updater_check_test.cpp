/*
 * Tests check_for_update, which fetches a release manifest over HTTPS, returns a newer release
 * with its download URL and headers, returns an empty result when nothing is newer, and fails on
 * unusable answers while falling back to later endpoints. SetUp starts a local test server in a
 * scratch folder and points the updater at it. Each test then registers files or routes with serve
 * and set_routes and inspects server->requests() to see what was sent. The download tests reuse
 * the same fixture through a derived class that builds releases by hand.
 */
#include <gtest/gtest.h>

#include "support/https_test_server.h"
#include "support/scratch_folder.h"
#include "weft/updater.h"

namespace {

using test_support::HttpsTestServer;

class UpdaterCheckTest : public testing::Test {
 protected:
  void SetUp() override {
    // server is null when the helper tools are missing, and GTEST_SKIP in SetUp keeps the test
    // body from running, so test bodies use server without checking it.
    server = HttpsTestServer::start(folder.path());
    if (!server) GTEST_SKIP() << "python3 or openssl is not available";
    // A single endpoint by default; tests that need others replace the whole list.
    updater.endpoints = {server->url("/update.json")};
    // The manifest's version is compared with this one: 0.5.0 counts as newer, 0.4.0 does not.
    updater.current_version = weft::parse_semver("0.4.0").value();
    updater.target = "linux-x86_64";
    updater.http.user_agent = "weft-updater/" + std::string(weft::updater_version);
    // The server's certificate comes from a test authority, so this CA file is what lets the TLS
    // handshake succeed.
    updater.http.ca_file = server->ca_file();
  }

  // The only platform entry matches the fixture's target, and the package URL points back at the
  // same server.
  std::string manifest(std::string_view version) const {
    return weft::Json{{"version", version},
                      {"notes", "Fixes"},
                      {"pub_date", "2026-12-01T10:00:00Z"},
                      {"platforms",
                       {{"linux-x86_64", {{"url", server->url("/package")}, {"signature", "c2ln"}}}}}}
        .dump();
  }

  // Members are destroyed in reverse order, so the server goes before the folder it serves from.
  test_support::ScratchFolder folder;
  std::unique_ptr<HttpsTestServer> server;
  weft::Updater updater;
};

TEST_F(UpdaterCheckTest, FindsANewerRelease) {
  server->serve("update.json", manifest("0.5.0"));
  // Headers set on the updater must reach the manifest request and also be copied into the
  // returned release.
  updater.headers = {{"X-Channel", "stable"}};
  const auto release = weft::check_for_update(updater);
  ASSERT_TRUE(release.ok()) << release.error().message;
  ASSERT_TRUE(release->has_value());
  EXPECT_EQ(weft::to_string((*release)->version), "0.5.0");
  EXPECT_EQ((*release)->download_url, server->url("/package"));
  EXPECT_EQ((*release)->headers, updater.headers);

  const auto requests = server->requests();
  // Exactly one request is made: the check does not fetch the package itself.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].path, "/update.json");
  // Recorded header names are looked up in lower case, so the X-Channel header that was sent is
  // found as x-channel.
  EXPECT_EQ(requests[0].headers["x-channel"], "stable");
  EXPECT_EQ(requests[0].headers["user-agent"], updater.http.user_agent);
}

TEST_F(UpdaterCheckTest, NothingNewerIsNoRelease) {
  server->serve("update.json", manifest("0.4.0"));
  const auto release = weft::check_for_update(updater);
  ASSERT_TRUE(release.ok()) << release.error().message;
  // ok() with an empty optional means no update; only an error result means the check failed.
  EXPECT_FALSE(release->has_value());
}

// Every path below must make the whole check fail, not just yield no release.
TEST_F(UpdaterCheckTest, UnusableManifestsAreErrors) {
  server->serve("not-json", "<html>hello</html>");
  server->serve("no-platform", R"({"version": "0.5.0", "platforms": {"windows-x86_64": {"url": "https://x.example/a", "signature": "c2ln"}}})");
  // 2 << 20 is 2,097,152 leading spaces; the JSON after them is a valid manifest, so only the size
  // can make this case fail.
  server->serve("huge", std::string(2 << 20, ' ') + manifest("0.5.0"));
  // 10000 nested arrays closed in order is well-formed JSON, yet the test expects the check to
  // fail on it.
  server->serve("deep", std::string(10000, '[') + std::string(10000, ']'));
  // no_length sends the same huge body without a Content-Length, so any size cap has to apply
  // while the body is read. The redirect goes to the same update.json over plain http.
  server->set_routes({{"/huge-unannounced", {{"file", "huge"}, {"no_length", true}}},
                      {"/moved-to-http", {{"status", 301}, {"location", "http://127.0.0.1:" + std::to_string(server->port()) + "/update.json"}}},
                      {"/server-error", {{"status", 500}}}});
  // A valid update.json exists, so /moved-to-http can only fail because of its redirect target,
  // not because that target is missing.
  server->serve("update.json", manifest("0.5.0"));
  for (const char* path : {"/missing", "/not-json", "/no-platform", "/huge", "/huge-unannounced", "/deep",
                           "/moved-to-http", "/server-error"}) {
    updater.endpoints = {server->url(path)};
    EXPECT_FALSE(weft::check_for_update(updater).ok()) << path;
  }
  // Nothing listens on port 1, so the connection itself fails.
  updater.endpoints = {"https://127.0.0.1:1/update.json"};
  EXPECT_FALSE(weft::check_for_update(updater).ok()) << "unreachable";
}

TEST_F(UpdaterCheckTest, TriesTheNextEndpointWhenOneFails) {
  server->serve("update.json", manifest("0.5.0"));
  // The first endpoint answers 404; the check must go on to the second and return its release.
  updater.endpoints = {server->url("/missing"), server->url("/update.json")};
  const auto release = weft::check_for_update(updater);
  ASSERT_TRUE(release.ok()) << release.error().message;
  EXPECT_TRUE(release->has_value());
  // Both paths were requested in order, and nothing after the first success.
  EXPECT_EQ(server->requested_paths(), (std::vector<std::string>{"/missing", "/update.json"}));
}

// Tests download_update with the check fixture's server and updater; release_at fills only the
// version and URL, so no manifest is needed.
class UpdaterDownloadTest : public UpdaterCheckTest {
 protected:
  weft::Release release_at(std::string_view path) const {
    weft::Release release;
    release.version = weft::parse_semver("0.5.0").value();
    release.download_url = server->url(path);
    return release;
  }
};

TEST_F(UpdaterDownloadTest, FetchesThePackageAsOctetStream) {
  // 0x7f is a separate literal because the E after it is a hex digit and would otherwise extend
  // the escape.
  server->serve("package", "\x7f" "ELF package bytes");
  auto release = release_at("/package");
  release.headers = {{"X-Channel", "stable"}};
  const auto bytes = weft::download_update(updater, release);
  ASSERT_TRUE(bytes.ok()) << bytes.error().message;
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "\x7f" "ELF package bytes");

  const auto requests = server->requests();
  ASSERT_EQ(requests.size(), 1u);
  // With no Accept of the release's own, the download asks for application/octet-stream.
  EXPECT_EQ(requests[0].headers["accept"], "application/octet-stream");
  EXPECT_EQ(requests[0].headers["x-channel"], "stable");
  EXPECT_EQ(requests[0].headers["user-agent"], "weft-updater/" + std::string(weft::updater_version));
}

TEST_F(UpdaterDownloadTest, KeepsTheReleasesOwnAcceptHeader) {
  server->serve("package", "bytes");
  auto release = release_at("/package");
  // A mixed-case name must still count as Accept, so no default Accept is added next to it.
  release.headers = {{"aCCept", "application/x-custom"}};
  ASSERT_TRUE(weft::download_update(updater, release).ok());
  const auto requests = server->requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].headers["accept"], "application/x-custom");
}

TEST_F(UpdaterDownloadTest, AStatusOutsideSuccessIsAnError) {
  const auto bytes = weft::download_update(updater, release_at("/missing"));
  ASSERT_FALSE(bytes.ok());
  // Unlike HttpClient::get, which returns a 404 as a response, download_update turns it into an
  // error with this exact message.
  EXPECT_EQ(bytes.error().message, "Download request failed with status: 404");
}

}  // namespace
