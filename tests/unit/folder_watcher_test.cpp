/*
 * Runs the inotify-backed FolderWatcher on real folders and checks what reaches its handler. Each
 * watcher's handler feeds a shared Recorder; a test changes files on disk and then blocks on the
 * Recorder until the change or error it expects arrives, because delivery happens on the watcher's
 * own thread. Since an absence cannot be waited for, several tests make a later marker file, wait
 * for it, and only then check that something was never recorded. The cases cover each change kind,
 * folders made or moved across the watch boundary, single-file watches, refused paths, lost events
 * and release of the handler.
 */
#include "inotify_watcher.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <future>
#include <thread>
#include <mutex>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/scratch_folder.h"
#include "support/seen_change.h"

namespace {

namespace fs = std::filesystem;
using test_support::ScratchFolder;
using test_support::write_file;
using weft::ChangeKind;
using weft::FolderChange;
using weft::FolderNotification;
using weft::FolderWatcher;
using weft::WatcherError;

using Seen = test_support::SeenChange;

// Collects what a watcher delivers; tests wait on it with a generous limit, so a slow machine
// only makes them slower.
class Recorder {
 public:
  // One Seen is stored per path so that a wait can match a single path; notify_all wakes every
  // waiter, and each re-checks its predicate under the lock.
  void record(const FolderNotification& notification) {
    std::lock_guard lock(mutex_);
    if (const auto* change = std::get_if<FolderChange>(&notification)) {
      for (const fs::path& path : change->paths) changes_.push_back({change->kind, path});
    } else {
      errors_.push_back(std::get<WatcherError>(notification));
    }
    arrived_.notify_all();
  }

  // True once a matching kind and path has been recorded at any point, including before the call;
  // the order of changes is not checked.
  bool wait_for(const Seen& expected) {
    return wait_until([&] {
      return std::find(changes_.begin(), changes_.end(), expected) != changes_.end();
    });
  }
  bool wait_for_error() {
    return wait_until([&] { return !errors_.empty(); });
  }

  std::vector<Seen> changes() {
    std::lock_guard lock(mutex_);
    return changes_;
  }
  std::vector<WatcherError> errors() {
    std::lock_guard lock(mutex_);
    return errors_;
  }

 private:
  // The predicate runs while mutex_ is held, so it reads changes_ and errors_ directly; the result
  // is false only if 20 seconds pass with it still false.
  bool wait_until(const std::function<bool()>& done) {
    std::unique_lock lock(mutex_);
    return arrived_.wait_for(lock, std::chrono::seconds(20), done);
  }

  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<Seen> changes_;
  std::vector<WatcherError> errors_;
};

// The handler captures the shared_ptr, so the Recorder stays alive for as long as the watcher's
// thread may still call into it.
FolderWatcher make_watcher(const std::shared_ptr<Recorder>& recorder) {
  auto created = weft::linux_services::create_inotify_watcher(
      [recorder](const FolderNotification& notification) { recorder->record(notification); });
  if (!created) ADD_FAILURE() << created.error().message;
  return std::move(created).value();
}

// Members are built in declaration order, so recorder exists before make_watcher captures it, and
// they are destroyed in reverse, so watcher goes before scratch.
class FolderWatcherTest : public ::testing::Test {
 protected:
  void watch(const fs::path& path) {
    const weft::Status status = watcher.watch(path);
    // An ASSERT in a void helper returns from the helper only; the test itself carries on after a
    // failed watch.
    ASSERT_TRUE(status.ok()) << status.error().message;
  }

  ScratchFolder scratch;
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
  FolderWatcher watcher = make_watcher(recorder);
};

TEST_F(FolderWatcherTest, ReportsEachKindWithTheFullPath) {
  fs::create_directories(scratch / "sub");
  write_file(scratch / "sub/old.txt", "x");
  write_file(scratch / "sub/gone.txt", "x");
  write_file(scratch / "sub/plain.txt", "x");
  // Files written before this call already exist, so only the operations that follow should
  // produce changes.
  watch(scratch.path());
  const fs::path sub = scratch / "sub";

  write_file(sub / "new.txt", "content");
  EXPECT_TRUE(recorder->wait_for({ChangeKind::creation, sub / "new.txt"}));
  // A newly written file is expected to give both a creation and a modification of the same path.
  EXPECT_TRUE(recorder->wait_for({ChangeKind::modification, sub / "new.txt"}));

  fs::rename(sub / "old.txt", sub / "renamed.txt");
  EXPECT_TRUE(recorder->wait_for({ChangeKind::rename_from, sub / "old.txt"}));
  EXPECT_TRUE(recorder->wait_for({ChangeKind::rename_to, sub / "renamed.txt"}));

  fs::remove(sub / "gone.txt");
  EXPECT_TRUE(recorder->wait_for({ChangeKind::removal, sub / "gone.txt"}));

  // chmod changes only attributes, and the watcher reports that as a modification.
  ASSERT_EQ(::chmod((sub / "plain.txt").c_str(), 0600), 0);
  EXPECT_TRUE(recorder->wait_for({ChangeKind::modification, sub / "plain.txt"}));
}

TEST_F(FolderWatcherTest, AWriteThatIsNeverClosedIsReportedOnItsOwn) {
  write_file(scratch / "cut.jpg", "longer content");
  watch(scratch.path());

  // A truncation involves no open and close of a write, so no close marks its end, yet a
  // modification must still arrive.
  fs::resize_file(scratch / "cut.jpg", 4);
  EXPECT_TRUE(recorder->wait_for({ChangeKind::modification, scratch / "cut.jpg"}));
}

TEST_F(FolderWatcherTest, ReadingAFileIsNoChange) {
  write_file(scratch / "read.txt", "x");
  watch(scratch.path());

  EXPECT_EQ(test_support::read_file(scratch / "read.txt"), "x");
  // The marker's creation is waited for, and only then are the recorded changes searched for
  // read.txt.
  write_file(scratch / "marker", "");
  ASSERT_TRUE(recorder->wait_for({ChangeKind::creation, scratch / "marker"}));
  for (const Seen& seen : recorder->changes()) EXPECT_NE(seen.path, scratch / "read.txt");
}

TEST_F(FolderWatcherTest, FilesOfANewFolderTreeAreReportedThoughTheyPrecedeItsWatch) {
  watch(scratch.path());
  const fs::path deep = scratch / "a/b/c";
  // The three nested folders exist before any watch can be placed on them, so their creations and
  // files must come from the watcher walking the new tree.
  fs::create_directories(deep);
  write_file(scratch / "a/one.jpg", "1");
  write_file(scratch / "a/b/two.jpg", "2");
  write_file(deep / "three.jpg", "3");

  for (const fs::path& path : {scratch / "a", scratch / "a/b", deep, scratch / "a/one.jpg",
                               scratch / "a/b/two.jpg", deep / "three.jpg"}) {
    EXPECT_TRUE(recorder->wait_for({ChangeKind::creation, path})) << path;
  }
  // A file made after the walk shows that the deepest folder ended up watched.
  write_file(deep / "later.jpg", "4");
  EXPECT_TRUE(recorder->wait_for({ChangeKind::creation, deep / "later.jpg"}));
}

TEST_F(FolderWatcherTest, AFolderMovedInIsNewWithWhatItHoldsAndOneMovedOutIsGone) {
  ScratchFolder outside;
  fs::create_directories(outside / "album/inner");
  write_file(outside / "album/inner/old.jpg", "x");
  fs::create_directories(scratch / "leaving");
  watch(scratch.path());

  // A folder moved in from an unwatched place is expected as a creation together with what it
  // holds, not as a rename_to.
  fs::rename(outside / "album", scratch / "album");
  ASSERT_TRUE(recorder->wait_for({ChangeKind::creation, scratch / "album"}));
  EXPECT_TRUE(recorder->wait_for({ChangeKind::creation, scratch / "album/inner/old.jpg"}));
  write_file(scratch / "album/inner/new.jpg", "x");
  EXPECT_TRUE(recorder->wait_for({ChangeKind::creation, scratch / "album/inner/new.jpg"}));

  fs::rename(scratch / "leaving", outside / "leaving");
  ASSERT_TRUE(recorder->wait_for({ChangeKind::removal, scratch / "leaving"}));
  // after.jpg lands in the folder's new place outside the watch, so it must never appear under
  // either name.
  write_file(outside / "leaving/after.jpg", "x");
  write_file(scratch / "marker", "");
  ASSERT_TRUE(recorder->wait_for({ChangeKind::creation, scratch / "marker"}));
  for (const Seen& seen : recorder->changes()) {
    // Neither move had both halves inside the watch, so no rename kind may appear at all.
    EXPECT_NE(seen.kind, ChangeKind::rename_from) << seen;
    EXPECT_NE(seen.kind, ChangeKind::rename_to) << seen;
    EXPECT_NE(seen.path, scratch / "leaving/after.jpg");
  }
}

TEST_F(FolderWatcherTest, ARenamedSubfolderReportsUnderItsNewName) {
  fs::create_directories(scratch / "before/deeper");
  watch(scratch.path());

  // Only rename_to of the new name is awaited; the file written next must then be reported under
  // after/ and never under before/.
  fs::rename(scratch / "before", scratch / "after");
  ASSERT_TRUE(recorder->wait_for({ChangeKind::rename_to, scratch / "after"}));
  write_file(scratch / "after/deeper/x.jpg", "x");
  EXPECT_TRUE(recorder->wait_for({ChangeKind::creation, scratch / "after/deeper/x.jpg"}));
  for (const Seen& seen : recorder->changes()) {
    EXPECT_NE(seen.path, scratch / "before/deeper/x.jpg");
  }
}

TEST_F(FolderWatcherTest, AFileIsWatchedAlone) {
  write_file(scratch / "watched.jpg", "x");
  write_file(scratch / "sibling.jpg", "x");
  fs::create_directories(scratch / "sub");
  // Only the file itself is watched, so the sibling and the subfolder around it must produce
  // nothing.
  watch(scratch / "watched.jpg");

  write_file(scratch / "sibling.jpg", "changed");
  write_file(scratch / "sub/inner.jpg", "x");
  write_file(scratch / "watched.jpg", "changed");
  ASSERT_TRUE(recorder->wait_for({ChangeKind::modification, scratch / "watched.jpg"}));
  // The new name is not watched, so the file left the watch; a file moved onto the watched name
  // joins it.
  fs::rename(scratch / "watched.jpg", scratch / "moved.jpg");
  ASSERT_TRUE(recorder->wait_for({ChangeKind::removal, scratch / "watched.jpg"}));
  fs::rename(scratch / "sibling.jpg", scratch / "watched.jpg");
  ASSERT_TRUE(recorder->wait_for({ChangeKind::creation, scratch / "watched.jpg"}));

  // Every recorded path, including the removal and the creation, is the watched name.
  for (const Seen& seen : recorder->changes()) EXPECT_EQ(seen.path, scratch / "watched.jpg");
}

TEST_F(FolderWatcherTest, RelativePathsAreTakenFromTheWorkingFolder) {
  fs::create_directories(scratch / "photos");
  const fs::path previous = fs::current_path();
  // The working folder belongs to the whole process, and it is restored before any file is
  // written, so relative paths are resolved when watch() is called; the empty path stands for the
  // working folder itself.
  fs::current_path(scratch.path());
  watch("photos");
  watch("");
  fs::current_path(previous);

  write_file(scratch / "photos/a.jpg", "x");
  write_file(scratch / "top.jpg", "x");
  EXPECT_TRUE(recorder->wait_for({ChangeKind::creation, scratch / "photos/a.jpg"}));
  EXPECT_TRUE(recorder->wait_for({ChangeKind::creation, scratch / "top.jpg"}));
}

TEST_F(FolderWatcherTest, APathThatIsNeitherFileNorFolderIsRefused) {
  ASSERT_EQ(::mkfifo((scratch / "pipe").c_str(), 0600), 0);
  // A missing path and a named pipe are both refused with the same message.
  for (const fs::path& path : {scratch / "missing", scratch / "pipe"}) {
    const weft::Status status = watcher.watch(path);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().message, "Input watch path is neither a file nor a directory.");
  }
}

TEST_F(FolderWatcherTest, RemovingTheWatchedFolderIsReportedAsAnError) {
  fs::create_directories(scratch / "root/sub");
  watch(scratch / "root");

  // Removing the watched root is expected to arrive as a WatcherError naming the root rather than
  // as a removal change.
  fs::remove_all(scratch / "root");
  ASSERT_TRUE(recorder->wait_for_error());
  EXPECT_EQ(recorder->errors().front().paths, std::vector<fs::path>{scratch / "root"});
}

TEST_F(FolderWatcherTest, LostChangesAreReportedAndTheWatchCatchesUp) {
  // The handler holds the thread while the system's queue fills up and overflows. What it uses
  // is shared with it: the thread may still run it after the test.
  struct Gate {
    std::mutex mutex;
    std::promise<void> entered;
    bool first = true;
  };
  // The gate is held through a shared_ptr that the handler copies, so it outlives this test frame.
  auto gate = std::make_shared<Gate>();
  // The test holds the gate's mutex from the start, so the handler's first call blocks here after
  // signalling entered.
  std::unique_lock closed(gate->mutex);
  auto created = weft::linux_services::create_inotify_watcher([gate, recorder = recorder](const FolderNotification& n) {
    // exchange lets only the first call wait on the gate; every later call records at once.
    if (std::exchange(gate->first, false)) {
      gate->entered.set_value();
      std::lock_guard wait_for_open(gate->mutex);
    }
    recorder->record(n);
  });
  ASSERT_TRUE(created.ok());
  FolderWatcher blocked = std::move(created).value();
  ASSERT_TRUE(blocked.watch(scratch.path()).ok());

  write_file(scratch / "first", "");
  // Once the watcher thread is stuck in the handler, the creations below pile up in the system
  // queue until it overflows.
  gate->entered.get_future().wait();
  for (int i = 0; i < 20000; ++i) {
    const fs::path path = scratch / ("f" + std::to_string(i));
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
  }
  // This folder and its file are made while events are being lost, so their creation can only be
  // reported if the watch catches up.
  fs::create_directories(scratch / "made-while-lost");
  write_file(scratch / "made-while-lost/inside.jpg", "x");
  closed.unlock();

  ASSERT_TRUE(recorder->wait_for_error());
  // The error that stands for lost changes names no paths.
  EXPECT_TRUE(recorder->errors().front().paths.empty());
  EXPECT_TRUE(recorder->wait_for({ChangeKind::creation, scratch / "made-while-lost/inside.jpg"}));
  // A file written after the catch-up shows that the folder made while events were lost is watched
  // from then on.
  write_file(scratch / "made-while-lost/after.jpg", "x");
  EXPECT_TRUE(recorder->wait_for({ChangeKind::creation, scratch / "made-while-lost/after.jpg"}));
}

// The handler's only capture is owned; the weak_ptr expires only once the handler's copy is
// released, which the loop polls for up to 2000 times 10 milliseconds.
TEST(FolderWatcher, DroppingItReleasesTheHandlerOnceTheThreadEnds) {
  ScratchFolder scratch;
  auto owned = std::make_shared<int>(0);
  std::weak_ptr<int> observed = owned;
  {
    auto created = weft::linux_services::create_inotify_watcher([owned](const FolderNotification&) {});
    // Dropping the test's own reference leaves the handler's copy as the last one.
    owned.reset();
    ASSERT_TRUE(created.ok());
    ASSERT_TRUE(created->watch(scratch.path()).ok());
    // The write gives the thread an event to handle while the watcher is being torn down.
    write_file(scratch / "busy", "x");
  }
  for (int i = 0; i < 2000 && !observed.expired(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(observed.expired());
}

TEST(WatcherErrorText, NamesThePathsAfterTheMessage) {
  // With no paths the message stands alone; otherwise " about " follows it with the paths as a
  // bracketed list of quoted strings, a space inside a path kept as is.
  EXPECT_EQ(weft::linux_services::describe({"Lost", {}}), "Lost");
  EXPECT_EQ(weft::linux_services::describe({"I/O error: denied", {"/x", "/y z"}}),
            R"(I/O error: denied about ["/x","/y z"])");
}

}  // namespace
