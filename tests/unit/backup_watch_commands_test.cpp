// The backup watch as the page drives it: the start and stop commands, and what the running
// watch announces, on real folders with the real watcher.
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "page_command_test_app.h"
#include "support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using test_support::ScratchFolder;
using test_support::write_file;
using weft::Json;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;
using ::testing::UnorderedElementsAre;

// Sets an environment variable for one test and puts the old value back.
class EnvironmentOverride {
 public:
  // Saves the old value before changing it; a null value unsets the variable.
  EnvironmentOverride(std::string name, const char* value) : name_(std::move(name)) {
    if (const char* old = std::getenv(name_.c_str())) old_ = old;
    if (value) {
      setenv(name_.c_str(), value, 1);
    } else {
      unsetenv(name_.c_str());
    }
  }
  // Restoring in the destructor puts the variable back even when an ASSERT ends the test early.
  ~EnvironmentOverride() {
    if (old_) {
      setenv(name_.c_str(), old_->c_str(), 1);
    } else {
      unsetenv(name_.c_str());
    }
  }

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// Each test gets a scratch folder, an app that runs the page commands, and a recorder of backup
// announcements. TearDown stops the watch so none outlives the test, and expects null from that
// stop.
class BackupWatchTest : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(app.call("cmd_stop_backup_watch").value(), Json()); }

  weft::Result<Json> start(const Json& args) { return app.call("cmd_start_backup_watch", args); }
  weft::Result<Json> start_on(const std::string& folder) { return start({{"folder", folder}}); }
  // A successful start answers the folder exactly as it was given, so a relative "photos" is
  // answered as "photos".
  void expect_started_on(const std::string& folder) {
    const weft::Result<Json> answer = start_on(folder);
    ASSERT_TRUE(answer.ok()) << answer.error().message;
    EXPECT_EQ(*answer, Json(folder));
  }

  // Changes a fresh photo in `folder` after the changes under test, and once it has come a
  // second one, and answers what was announced before that: everything the changes under test
  // made, since the watcher had read them by the time it announced the first.
  std::vector<Json> announced_before_marker(const fs::path& folder) {
    std::vector<Json> before;
    for (int round = 0; round < 2; ++round) {
      // The counter gives every marker a new name across calls, so no marker is a file that
      // already exists.
      const fs::path marker = folder / ("marker-" + std::to_string(markers++) + ".jpg");
      write_file(marker, "");
      std::optional<std::vector<Json>> payloads = events.payloads_before(marker.string());
      EXPECT_TRUE(payloads.has_value()) << "the marker " << marker << " was not announced";
      // When the marker never arrives, that round adds nothing and the failure is already
      // reported.
      if (payloads) before.insert(before.end(), payloads->begin(), payloads->end());
    }
    return before;
  }

  ScratchFolder scratch;
  test_support::PageCommandTestApp app;
  test_support::EventRecorder events{app.app().handle(), "tessivar://backup/new-file"};
  int markers = 0;
};

// prepare runs for every case before the watch starts and change runs while it is running, so only
// the effects of change should be announced.
struct ChangeCase {
  std::string name;
  std::function<void(const fs::path&)> prepare;
  std::function<void(const fs::path&)> change;
  // The announced paths relative to the case's folder, each once, in the order they first came;
  // and how many announcements of them there may be.
  std::vector<std::string> announced;
  // The bounds allow the count to vary within a range: two to three announcements for a photo
  // created and then written, four to six for two new files.
  std::size_t fewest_announcements;
  std::size_t most_announcements;
};

// Used as prepare in cases that need nothing set up before the watch starts.
void nothing(const fs::path&) {}

TEST_F(BackupWatchTest, AnnouncesChangedPhotosAndVideosOnly) {
  // Where a desktop's delete puts files: outside the watched folder.
  ScratchFolder trash;
  // Each case works in its own folder caseN under the watched root. Renaming a.jpg to b.jpg
  // announces both names, a move out to the trash announces nothing, and a folder named album.png
  // is announced because only the name is judged.
  const ChangeCase cases[] = {
      {"new photo in a subfolder, created then written",
       [](const fs::path& dir) { fs::create_directories(dir / "sub"); },
       [](const fs::path& dir) { write_file(dir / "sub/IMG_0001.JPG", "jpeg data"); },
       {"sub/IMG_0001.JPG"}, 2, 3},
      {"removed photo", [](const fs::path& dir) { write_file(dir / "old.jpg", "x"); },
       [](const fs::path& dir) { fs::remove(dir / "old.jpg"); }, {}, 0, 0},
      {"a.tmp renamed a.jpg", [](const fs::path& dir) { write_file(dir / "a.tmp", "x"); },
       [](const fs::path& dir) { fs::rename(dir / "a.tmp", dir / "a.jpg"); }, {"a.jpg"}, 1, 1},
      {"a.jpg renamed b.jpg", [](const fs::path& dir) { write_file(dir / "a.jpg", "x"); },
       [](const fs::path& dir) { fs::rename(dir / "a.jpg", dir / "b.jpg"); }, {"a.jpg", "b.jpg"}, 2,
       2},
      {"photo moved to a trash outside",
       [](const fs::path& dir) { write_file(dir / "keep.jpg", "x"); },
       [&](const fs::path& dir) { fs::rename(dir / "keep.jpg", trash / "keep.jpg"); }, {}, 0, 0},
      {"photo moved in from outside",
       [&](const fs::path&) { write_file(trash / "arriving.jpg", "x"); },
       [&](const fs::path& dir) { fs::rename(trash / "arriving.jpg", dir / "arrived.jpg"); },
       {"arrived.jpg"}, 1, 1},
      {"attributes of x.png", [](const fs::path& dir) { write_file(dir / "x.png", "x"); },
       [](const fs::path& dir) { ::chmod((dir / "x.png").c_str(), 0600); }, {"x.png"}, 1, 1},
      {"folder album.png", nothing,
       [](const fs::path& dir) { fs::create_directory(dir / "album.png"); }, {"album.png"}, 1, 1},
      {"names without a media extension", nothing,
       [](const fs::path& dir) {
         for (const char* name : {".jpg", "photo", "photo.", "photo.jpeg.part", "scan.tif"}) {
           write_file(dir / name, "x");
         }
       },
       {}, 0, 0},
      {"extensions in other cases", nothing,
       [](const fs::path& dir) {
         write_file(dir / "photo.JPEG", "x");
         write_file(dir / "clip.WebM", "x");
       },
       {"photo.JPEG", "clip.WebM"}, 4, 6},
  };
  // All case folders are created and prepared before the start, so their own creation is never
  // announced.
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    fs::create_directory(scratch / ("case" + std::to_string(i)));
    cases[i].prepare(scratch / ("case" + std::to_string(i)));
  }
  // One watch on the scratch root covers every case folder.
  expect_started_on(scratch.path().string());

  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    const fs::path dir = scratch / ("case" + std::to_string(i));
    cases[i].change(dir);
    std::vector<std::string> announced;
    std::size_t announcements = 0;
    for (const Json& payload : announced_before_marker(dir)) {
      for (const Json& path : payload) {
        // Payloads carry absolute paths; taking them relative to the case folder keeps the
        // expected lists short.
        const std::string relative = fs::path(path.get<std::string>()).lexically_relative(dir);
        // Keeps each path once, in the order of its first appearance, while the count includes
        // every announcement, repeats too.
        if (std::find(announced.begin(), announced.end(), relative) == announced.end()) announced.push_back(relative);
        ++announcements;
      }
    }
    EXPECT_EQ(announced, cases[i].announced);
    EXPECT_GE(announcements, cases[i].fewest_announcements);
    EXPECT_LE(announcements, cases[i].most_announcements);
  }
}

// Every file in a tree created after the start must be announced, including files written inside
// subfolders that were only just made.
TEST_F(BackupWatchTest, FilesOfAFolderTreeMadeAtOnceAreAllAnnounced) {
  expect_started_on(scratch.path().string());
  fs::create_directories(scratch / "2024/06/raw");
  write_file(scratch / "2024/a.jpg", "x");
  write_file(scratch / "2024/06/b.mp4", "x");
  write_file(scratch / "2024/06/raw/c.heic", "x");

  // The marker stays outside the new tree: the walk that watches the tree announces what it finds
  // there, which may include files made after an earlier file whose own event is still queued.
  std::set<std::string> announced;
  // A set is used because a file found by the walk may also arrive through its own event.
  for (const Json& payload : announced_before_marker(scratch.path())) {
    for (const Json& path : payload) announced.insert(path.get<std::string>());
  }
  EXPECT_THAT(announced, UnorderedElementsAre((scratch / "2024/a.jpg").string(),
                                              (scratch / "2024/06/b.mp4").string(),
                                              (scratch / "2024/06/raw/c.heic").string()));
}

// The folder name holds a byte that is not valid UTF-8, and the announced path carries a
// replacement character in its place. One write gives two identical announcements here, as in the
// other single-file tests.
TEST_F(BackupWatchTest, InvalidBytesInFolderNamesBecomeReplacementCharacters) {
  fs::create_directory(scratch / "caf\xFF");
  expect_started_on(scratch.path().string());
  write_file(scratch / "caf\xFF/a.jpg", "");
  EXPECT_THAT(announced_before_marker(scratch.path()),
              ElementsAre(Json::array({scratch.path().string() + "/caf\uFFFD/a.jpg"}),
                          Json::array({scratch.path().string() + "/caf\uFFFD/a.jpg"})));
}

// A second start moves the watch. Only second.jpg is announced, later writes in the first folder
// are not, and starting again on the same folder announces nothing by itself.
TEST_F(BackupWatchTest, StartingAgainReplacesTheWatch) {
  ScratchFolder second;
  expect_started_on(scratch.path().string());
  expect_started_on(second.path().string());

  write_file(scratch / "first.jpg", "");
  write_file(second / "second.jpg", "");
  EXPECT_THAT(announced_before_marker(second.path()),
              ElementsAre(Json::array({(second / "second.jpg").string()}),
                          Json::array({(second / "second.jpg").string()})));
  write_file(scratch / "first-again.jpg", "");
  EXPECT_THAT(announced_before_marker(second.path()), IsEmpty());

  expect_started_on(second.path().string());
  EXPECT_THAT(announced_before_marker(second.path()), IsEmpty());
}

// A start on a missing path fails with the watcher's message after "watch" and the path, while the
// earlier watch keeps announcing.
TEST_F(BackupWatchTest, AFailedStartLeavesTheRunningWatchAlone) {
  expect_started_on(scratch.path().string());
  const std::string missing = (scratch / "missing").string();
  const weft::Result<Json> answer = start_on(missing);
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error().message,
            "watch " + missing + ": Input watch path is neither a file nor a directory.");

  write_file(scratch / "still.jpg", "");
  EXPECT_THAT(announced_before_marker(scratch.path()),
              ElementsAre(Json::array({(scratch / "still.jpg").string()}),
                          Json::array({(scratch / "still.jpg").string()})));
}

// Stop answers null whether or not a watch is running, repeated stops included. A file written
// after stopping is not announced later, even once another watch has started.
TEST_F(BackupWatchTest, StopAnswersNullAndEndsTheWatch) {
  EXPECT_EQ(app.call("cmd_stop_backup_watch").value(), Json());
  expect_started_on(scratch.path().string());
  EXPECT_EQ(app.call("cmd_stop_backup_watch").value(), Json());
  EXPECT_EQ(app.call("cmd_stop_backup_watch").value(), Json());

  write_file(scratch / "unwatched.jpg", "");
  ScratchFolder other;
  expect_started_on(other.path().string());
  EXPECT_THAT(announced_before_marker(other.path()), IsEmpty());
}

// Relative folders are resolved against the working folder: photos means scratch/photos, and the
// empty string means the working folder itself.
TEST_F(BackupWatchTest, RelativeFoldersAreTakenFromTheWorkingFolder) {
  fs::create_directory(scratch / "photos");
  const fs::path previous = fs::current_path();
  fs::current_path(scratch.path());
  expect_started_on("photos");
  write_file(scratch / "photos/a.jpg", "");
  const std::vector<Json> below = announced_before_marker(scratch / "photos");
  expect_started_on("");
  write_file(scratch / "top.jpg", "");
  const std::vector<Json> top = announced_before_marker(scratch.path());
  // The working folder is restored before the ASSERTs below, so a failure there cannot leave it
  // changed for later tests.
  fs::current_path(previous);

  ASSERT_FALSE(below.empty());
  EXPECT_EQ(below.front(), Json::array({(scratch / "photos/a.jpg").string()}));
  ASSERT_FALSE(top.empty());
  EXPECT_EQ(top.front(), Json::array({(scratch / "top.jpg").string()}));
}

TEST_F(BackupWatchTest, AFileAsTheFolderIsWatchedAlone) {
  write_file(scratch / "only.jpg", "x");
  write_file(scratch / "other.jpg", "x");
  expect_started_on((scratch / "only.jpg").string());

  write_file(scratch / "other.jpg", "changed");
  write_file(scratch / "only.jpg", "changed");
  const std::optional<std::vector<Json>> payloads =
      events.payloads_before((scratch / "only.jpg").string());
  ASSERT_TRUE(payloads.has_value());
  EXPECT_THAT(*payloads, IsEmpty());
}

// Without a folder, or with folder null, the watch falls back to HOME/Pictures and answers with
// that path. With XDG_CONFIG_HOME unset and no user-dirs.dirs written, only this fallback applies.
TEST_F(BackupWatchTest, WithoutAFolderThePicturesFolderIsWatched) {
  ScratchFolder home;
  fs::create_directories(home / "Pictures");
  const EnvironmentOverride home_variable("HOME", home.path().c_str());
  const EnvironmentOverride config_variable("XDG_CONFIG_HOME", nullptr);

  for (const Json& args : {Json::object(), Json{{"folder", nullptr}}}) {
    const weft::Result<Json> answer = start(args);
    ASSERT_TRUE(answer.ok()) << answer.error().message;
    EXPECT_EQ(*answer, Json((home / "Pictures").string()));
  }
  write_file(home / "Pictures/IMG_0002.HEIC", "");
  EXPECT_THAT(announced_before_marker(home / "Pictures"),
              ElementsAre(Json::array({(home / "Pictures/IMG_0002.HEIC").string()}),
                          Json::array({(home / "Pictures/IMG_0002.HEIC").string()})));

  fs::remove(home / "Pictures/IMG_0002.HEIC");
  fs::remove_all(home / "Pictures");
  const weft::Result<Json> answer = start(Json::object());
  ASSERT_FALSE(answer.ok());
  // Once Pictures is gone there is nothing to fall back on, and the start fails with this fixed
  // message.
  EXPECT_EQ(answer.error().message, "Could not resolve a folder to watch");
}

// A folder that is neither text nor null is rejected as an argument error. Only the start of the
// message, naming the argument and the command, is fixed.
TEST_F(BackupWatchTest, AFolderThatIsNoTextIsAnArgumentError) {
  const weft::Result<Json> answer = start({{"folder", 7}});
  ASSERT_FALSE(answer.ok());
  EXPECT_THAT(answer.error().message,
              StartsWith("invalid args `folder` for command `cmd_start_backup_watch`: "));
}

}  // namespace
