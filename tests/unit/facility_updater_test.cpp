// "plugin:updater|check", "download", "install" and "download_and_install" from a page, against
// the local HTTPS test server with real minisign signatures; and the start-up task and a page
// asking for the same update at once.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "facility_fixture.h"
#include "support/https_test_server.h"
#include "support/minisign_signer.h"
#include "support/scratch_folder.h"
#include "update_task.h"
#include "weft/facilities.h"
#include "weft/update_coordinator.h"

namespace {

namespace fs = std::filesystem;
using test_support::HttpsTestServer;
using test_support::MinisignSigner;
using test_support::read_file;
using weft::Json;

// The published package. At least two Progress events are expected for it, so its length must
// exceed one chunk.
const std::string new_program = "\x7f" "ELF Sample 1.3.0 " + std::string(40000, 'x');

// Each test gets a scratch folder with a key pair, a local HTTPS server and an installed program
// holding "old program". SetUp publishes a correctly signed 1.3.0, and a missing tool skips the
// test instead of failing it.
class UpdaterFacilityTest : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(folder / "keys");
    fs::create_directory(folder / "server");
    fs::create_directory(folder / "app");
    signer = MinisignSigner::create(folder / "keys");
    // GTEST_SKIP in SetUp marks the test skipped and its body is not run.
    if (!signer) GTEST_SKIP() << "the minisign program is not available";
    server = HttpsTestServer::start(folder / "server");
    if (!server) GTEST_SKIP() << "python3 or openssl is not available";
    program = folder / "app" / "sample";
    test_support::write_file(program, "old program");
    publish("1.3.0", new_program);
  }

  // Serves the package at "/package" and a manifest for this platform's update target that points
  // at it. The signature covers signed_bytes when given and the package otherwise, so passing
  // other bytes yields a signature that does not match the download.
  void publish(std::string_view version, std::string_view package, std::optional<std::string> signed_bytes = {}) {
    const std::string to_sign = signed_bytes.value_or(std::string(package));
    const std::string signature =
        MinisignSigner::as_base64(signer->sign(std::vector<std::uint8_t>(to_sign.begin(), to_sign.end())).value());
    server->serve("package", package);
    server->serve("update.json", Json{{"version", version},
                                      {"notes", "Faster uploads"},
                                      {"pub_date", "2026-12-01T10:00:00Z"},
                                      {"platforms", {{test_support::services().update_target(),
                                                      {{"url", server->url("/package")}, {"signature", signature}}}}}}
                                     .dump());
  }

  shell_test::Running run_app() {
    weft::FacilitySettings settings;
    // The updater's settings name the local manifest endpoint and the signer's public key.
    settings.emplace("updater", Json{{"endpoints", {server->url("/update.json")}}, {"pubkey", signer->public_key_base64()}});
    // adjust makes HTTPS trust the test server's certificate authority file and sets the install
    // path to the scratch program.
    auto adjust = [ca = server->ca_file(), program = program](weft::Updater& updater) {
      updater.http.ca_file = ca;
      updater.install_path = program;
    };
    return facility_test::run_with({weft::facilities::updater(adjust)}, std::move(settings));
  }

  // The events the page's channel `handler` received, in order.
  static std::vector<Json> channel_events(const shell_test::Running& app, std::uint64_t handler) {
    // Each delivery to a channel is an evaluated script containing "runCallback(<handler>,"
    // followed by the payload. The last two characters after the prefix are cut off before the
    // rest is parsed as JSON.
    const std::string prefix = "runCallback(" + std::to_string(handler) + ",";
    std::vector<Json> events;
    for (const std::string& script : app.backend.evaluated_scripts("main")) {
      const std::size_t at = script.find(prefix);
      if (at == std::string::npos) continue;
      const std::string rest = script.substr(at + prefix.size());
      events.push_back(Json::parse(rest.substr(0, rest.size() - 2)));
    }
    return events;
  }

  // Counts the server's requests for the package, which shows whether a download was shared.
  int package_requests() const {
    int count = 0;
    for (const std::string& path : server->requested_paths()) count += path == "/package";
    return count;
  }

  test_support::ScratchFolder folder;
  std::optional<MinisignSigner> signer;
  std::unique_ptr<HttpsTestServer> server;
  fs::path program;
};

TEST_F(UpdaterFacilityTest, CheckAnswersTheUpdatesMetadataAsAResourceOfTheWebView) {
  shell_test::Running app = run_app();
  // check answers the running version 1.2.3, the offered version with its date and notes, and a
  // resource id that later commands take as rid.
  const Json update = app.call("plugin:updater|check").unwrap();
  EXPECT_EQ(update["currentVersion"], "1.2.3");
  EXPECT_EQ(update["version"], "1.3.0");
  EXPECT_EQ(update["date"], "2026-12-01T10:00:00Z");
  EXPECT_EQ(update["body"], "Faster uploads");
  ASSERT_TRUE(update["rid"].is_number_unsigned());
  // Nothing is fetched but the manifest until the page asks.
  EXPECT_EQ(server->requested_paths(), std::vector<std::string>{"/update.json"});

  // Once the manifest offers the version already running, check answers null.
  publish("1.2.3", new_program);
  EXPECT_EQ(app.call("plugin:updater|check").unwrap(), Json());
}

TEST_F(UpdaterFacilityTest, AGoodUpdateInstallsAndItsProgressAddsUpToTheLength) {
  // chunk_delay slows the package so that progress arrives as separate events.
  server->set_routes({{"/package", {{"chunk_delay", 0.05}}}});
  shell_test::Running app = run_app();
  const Json rid = app.call("plugin:updater|check").unwrap()["rid"];
  ASSERT_TRUE(app.call("plugin:updater|download", {{"rid", rid}, {"onEvent", 41}}).ok());
  EXPECT_EQ(read_file(program), "old program") << "a download installs nothing";
  // Events reach the page only while the backend runs its loop, so the test drives it until
  // handler 41 gets Finished.
  ASSERT_TRUE(app.backend.run_until([&] {
    const auto events = channel_events(app, 41);
    return !events.empty() && events.back()["event"] == "Finished";
  }));
  const std::vector<Json> events = channel_events(app, 41);
  ASSERT_GE(events.size(), 4u);
  // The first event carries the full length, every event between the first and the last is
  // Progress, and their chunk lengths must add up to exactly that length.
  EXPECT_EQ(events.front(), (Json{{"event", "Started"}, {"data", {{"contentLength", new_program.size()}}}}));
  std::size_t total = 0;
  for (std::size_t i = 1; i + 1 < events.size(); ++i) {
    EXPECT_EQ(events[i]["event"], "Progress");
    total += events[i]["data"]["chunkLength"].get<std::size_t>();
  }
  EXPECT_EQ(total, new_program.size());

  // install writes the downloaded package over the program file.
  ASSERT_TRUE(app.call("plugin:updater|install", {{"rid", rid}}).ok());
  EXPECT_EQ(read_file(program), new_program);
  // The page decides about the restart: nothing was asked and the application runs on.
  EXPECT_TRUE(app.backend.dialogs().empty());
  EXPECT_FALSE(app.backend.quit_called());
  // What is installed now is what a later check compares against.
  EXPECT_EQ(app.call("plugin:updater|check").unwrap(), Json());
}

TEST_F(UpdaterFacilityTest, ATamperedUpdateInstallsNothing) {
  // The signature is made over the package with one extra byte, so it fails to verify against the
  // served package.
  publish("1.3.0", new_program, new_program + "!");
  shell_test::Running app = run_app();
  const Json rid = app.call("plugin:updater|check").unwrap()["rid"];
  const weft::Result<Json> answer = app.call("plugin:updater|download_and_install", {{"rid", rid}, {"onEvent", 5}});
  ASSERT_FALSE(answer.ok());
  // "ignature" matches the word whether or not it is capitalised in the error.
  EXPECT_THAT(answer.error().message, testing::HasSubstr("ignature"));
  EXPECT_EQ(read_file(program), "old program");
  // The app folder must hold only "sample", so no other file is left behind after the refusal.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder / "app")) names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"sample"});
}

TEST_F(UpdaterFacilityTest, BadInputIsRefusedAndInstallsNothing) {
  shell_test::Running app = run_app();
  const Json rid = app.call("plugin:updater|check").unwrap()["rid"];
  // install before download has its own message, an unknown numeric rid differs from a rid that is
  // not a number, and download without onEvent fails argument checking.
  const struct {
    const char* command;
    Json args;
    const char* error;
  } cases[] = {
      {"check", {{"target", "windows-x86_64"}}, "check options: unknown option `target`"},
      {"check", {{"headers", "x"}}, "check options: `headers` is not an object of texts"},
      {"install", {{"rid", rid}}, "updater: the update has not been downloaded"},
      {"install", {{"rid", 99999}}, "resource id 99999 not found"},
      {"install", {{"rid", "one"}}, "invalid args `rid` for command `install`: expected a resource id"},
      {"download", {{"rid", rid}}, "invalid args `onEvent` for command `download`: command download missing required key onEvent"},
  };
  for (const auto& c : cases) {
    const weft::Result<Json> answer = app.call(std::string("plugin:updater|") + c.command, c.args);
    ASSERT_FALSE(answer.ok()) << c.command << " " << c.args.dump();
    EXPECT_EQ(answer.error().message, c.error) << c.command << " " << c.args.dump();
  }
  // A closed update is gone.
  ASSERT_TRUE(app.call("plugin:resources|close", {{"rid", rid}}).ok());
  // After resources|close the rid is no longer found, even by download.
  const weft::Result<Json> closed = app.call("plugin:updater|download", {{"rid", rid}, {"onEvent", 1}});
  ASSERT_FALSE(closed.ok());
  EXPECT_EQ(closed.error().message, "resource id " + rid.dump() + " not found");
  EXPECT_EQ(read_file(program), "old program");
}

TEST_F(UpdaterFacilityTest, ThePageAndTheStartUpTaskShareOneDownload) {
  // The package is slowed so the start-up task's download is still running when the page calls
  // download_and_install. The server must still see only one package request, and the page's
  // progress must add up to the full length.
  server->set_routes({{"/package", {{"chunk_delay", 0.3}}}});
  shell_test::Running app = run_app();
  const Json rid = app.call("plugin:updater|check").unwrap()["rid"];
  std::atomic<bool> task_done = false;
  std::thread task([handle = app.handle(), &task_done] {
    tessivar::run_update_check(handle);
    task_done = true;
  });
  // Waits until the task has made its package request, so the page asks while that download is
  // under way.
  ASSERT_TRUE(app.backend.run_until([&] { return package_requests() == 1; }));
  const weft::Result<Json> answer = app.call("plugin:updater|download_and_install", {{"rid", rid}, {"onEvent", 8}});
  // The task asks about the restart on the main thread once it has installed.
  EXPECT_TRUE(app.backend.run_until([&] { return task_done.load(); }, std::chrono::milliseconds(10000)));
  // The task thread is joined before its results are checked, since it holds a reference to
  // task_done.
  task.join();
  ASSERT_TRUE(answer.ok()) << answer.error().message;
  EXPECT_EQ(package_requests(), 1);
  EXPECT_EQ(read_file(program), new_program);
  std::size_t total = 0;
  for (const Json& event : channel_events(app, 8)) {
    if (event["event"] == "Progress") total += event["data"]["chunkLength"].get<std::size_t>();
  }
  EXPECT_EQ(total, new_program.size());
}

}  // namespace
