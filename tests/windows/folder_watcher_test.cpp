/*
 * Tests the native folder watcher on Windows against a scratch folder. Each test watches a path,
 * changes files with ordinary calls and waits for the handler to report each expected (kind, path)
 * pair or error. The handler writes into a Recorder held by a shared pointer, so the Recorder
 * lives as long as the handler does. Tests block on the Recorder's condition variable instead of
 * sleeping. Cases that wine's watching is known to miss are skipped under wine only.
 */
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/windows_scratch.h"
#include "weft/native_services.h"
#include "windows_services.h"

namespace {

namespace fs = std::filesystem;
using weft::ChangeKind;
using weft::FolderChange;
using weft::FolderNotification;
using weft::FolderWatcher;
using weft::WatcherError;
using windows_test::ScratchFolder;
using windows_test::write_file;

// Wine watches a tree through inotify watches that it adds itself and misses what these cases
// need; Windows reports them. Only these cases are skipped under wine.
#define SKIP_UNDER_WINE(what)                                                  \
  if (windows_test::running_under_wine()) {                                    \
    GTEST_SKIP() << "wine's recursive directory watch misses " what;           \
  }

// Holds one reported path with the kind of its change; the defaulted equality lets the recorder
// search for a pair.
struct Seen {
  ChangeKind kind;
  fs::path path;
  bool operator==(const Seen&) const = default;
};
// In failure output, prints the kind's number and the path narrowed lossily.
std::ostream& operator<<(std::ostream& out, const Seen& seen) {
  return out << static_cast<int>(seen.kind) << " " << weft::windows_services::narrow_lossy(seen.path.native());
}

// Collects what a watcher delivers; tests wait on it with a generous limit, so a slow machine
// only makes them slower.
class Recorder {
 public:
  // Called on the watcher's thread; a change with several paths becomes one entry per path, and
  // any notification that is not a change is kept as an error.
  void record(const FolderNotification& notification) {
    std::lock_guard lock(mutex_);
    if (const auto* change = std::get_if<FolderChange>(&notification)) {
      for (const fs::path& path : change->paths) changes_.push_back({change->kind, path});
    } else {
      errors_.push_back(std::get<WatcherError>(notification));
    }
    arrived_.notify_all();
  }

  // Also true when the pair arrived before the call, because the condition is checked before any
  // waiting.
  bool wait_for(const Seen& expected) {
    return wait_until([&] { return std::find(changes_.begin(), changes_.end(), expected) != changes_.end(); });
  }
  bool wait_for_error() {
    return wait_until([&] { return !errors_.empty(); });
  }
  // Returns copies, so callers read them without holding the lock while more notifications arrive.
  std::vector<Seen> changes() {
    std::lock_guard lock(mutex_);
    return changes_;
  }
  std::vector<WatcherError> errors() {
    std::lock_guard lock(mutex_);
    return errors_;
  }

 private:
  bool wait_until(const std::function<bool()>& done) {
    std::unique_lock lock(mutex_);
    // Gives false only when 20 seconds pass without the condition holding; the predicate form
    // retries after spurious wakeups.
    return arrived_.wait_for(lock, std::chrono::seconds(20), done);
  }

  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<Seen> changes_;
  std::vector<WatcherError> errors_;
};

FolderWatcher make_watcher(const std::shared_ptr<Recorder>& recorder) {
  // The handler keeps its own reference to the recorder.
  auto created = weft::native_services()->create_folder_watcher(
      [recorder](const FolderNotification& notification) { recorder->record(notification); });
  if (!created) ADD_FAILURE() << created.error().message;
  return std::move(created).value();
}

class WindowsFolderWatcher : public ::testing::Test {
 protected:
  void watch(const fs::path& path) {
    const weft::Status status = watcher.watch(path);
    // A failed assertion here returns from this helper only, not from the calling test.
    ASSERT_TRUE(status.ok()) << status.error().message;
  }
  void expect_change(ChangeKind kind, const fs::path& path) {
    EXPECT_TRUE(recorder->wait_for({kind, path})) << Seen{kind, path};
  }

  // Declared before the watcher, so the watcher is destroyed first while the scratch folder still
  // exists.
  ScratchFolder scratch;
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
  FolderWatcher watcher = make_watcher(recorder);
};

TEST_F(WindowsFolderWatcher, ReportsEachKindWithTheFullPath) {
  write_file(scratch / L"old.txt", "x");
  write_file(scratch / L"gone.txt", "x");
  write_file(scratch / L"plain.txt", "x");
  watch(scratch.path());

  write_file(scratch / L"new \u00e9.txt", "content");
  // Writing a new file is seen first as a creation, then as a modification.
  expect_change(ChangeKind::creation, scratch / L"new \u00e9.txt");
  expect_change(ChangeKind::modification, scratch / L"new \u00e9.txt");

  fs::rename(scratch / L"old.txt", scratch / L"renamed.txt");
  // A rename is reported as two changes, one for each name.
  expect_change(ChangeKind::rename_from, scratch / L"old.txt");
  expect_change(ChangeKind::rename_to, scratch / L"renamed.txt");

  fs::remove(scratch / L"gone.txt");
  expect_change(ChangeKind::removal, scratch / L"gone.txt");

  // A change of attributes is reported as a modification.
  ASSERT_TRUE(SetFileAttributesW((scratch / L"plain.txt").c_str(), FILE_ATTRIBUTE_READONLY));
  expect_change(ChangeKind::modification, scratch / L"plain.txt");
  SetFileAttributesW((scratch / L"plain.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(WindowsFolderWatcher, ReadingAFileIsNoChange) {
  write_file(scratch / L"read.txt", "x");
  watch(scratch.path());

  EXPECT_EQ(windows_test::read_file(scratch / L"read.txt"), "x");
  // The marker's creation shows that the watcher has handled changes made after the read, and the
  // read itself must have left nothing.
  write_file(scratch / L"marker", "");
  ASSERT_TRUE(recorder->wait_for({ChangeKind::creation, scratch / L"marker"}));
  for (const Seen& seen : recorder->changes()) EXPECT_NE(seen.path, scratch / L"read.txt") << seen;
}

TEST_F(WindowsFolderWatcher, FilesOfANewFolderTreeAreReported) {
  watch(scratch.path());
  // Made after the watch began, three levels deep at once, so files in folders the watcher never
  // saw before must be picked up.
  const fs::path deep = scratch / L"a\\b\\c";
  fs::create_directories(deep);
  write_file(scratch / L"a\\one.jpg", "1");
  write_file(deep / L"three.jpg", "3");

  for (const fs::path& path : {scratch / L"a", scratch / L"a\\b", deep, scratch / L"a\\one.jpg", deep / L"three.jpg"}) {
    expect_change(ChangeKind::creation, path);
  }
}

TEST_F(WindowsFolderWatcher, FoldersThatPrecedeTheWatchAreWatched) {
  SKIP_UNDER_WINE("folders that existed before the watch began");
  fs::create_directories(scratch / L"sub\\deeper");
  watch(scratch.path());

  write_file(scratch / L"sub\\deeper\\x.jpg", "x");
  expect_change(ChangeKind::creation, scratch / L"sub\\deeper\\x.jpg");
}

TEST_F(WindowsFolderWatcher, AFolderMovedInIsNewWithWhatItHolds) {
  SKIP_UNDER_WINE("folders moved into the tree");
  ScratchFolder outside;
  fs::create_directories(outside / L"album\\inner");
  write_file(outside / L"album\\inner\\old.jpg", "x");
  watch(scratch.path());

  fs::rename(outside / L"album", scratch / L"album");
  // The moved folder counts as new, and so does the file it brought with it.
  expect_change(ChangeKind::creation, scratch / L"album");
  expect_change(ChangeKind::creation, scratch / L"album\\inner\\old.jpg");
  write_file(scratch / L"album\\inner\\new.jpg", "x");
  expect_change(ChangeKind::creation, scratch / L"album\\inner\\new.jpg");
}

TEST_F(WindowsFolderWatcher, AFolderMovedOutIsGone) {
  ScratchFolder outside;
  fs::create_directories(scratch / L"leaving");
  watch(scratch.path());

  fs::rename(scratch / L"leaving", outside / L"leaving");
  // Moving a folder out of the tree reports the folder as removed.
  expect_change(ChangeKind::removal, scratch / L"leaving");
  if (windows_test::running_under_wine()) {
    GTEST_SKIP() << "wine goes on reporting changes in a folder moved out of the tree, under its old path";
  }
  write_file(outside / L"leaving\\after.jpg", "x");
  // Once the marker's creation arrives, the watcher has caught up, and nothing from the moved
  // folder may have been recorded.
  write_file(scratch / L"marker", "");
  ASSERT_TRUE(recorder->wait_for({ChangeKind::creation, scratch / L"marker"}));
  for (const Seen& seen : recorder->changes()) EXPECT_NE(seen.path, scratch / L"leaving\\after.jpg");
}

TEST_F(WindowsFolderWatcher, ARenamedSubfolderReportsUnderItsNewName) {
  SKIP_UNDER_WINE("files in a renamed folder");
  watch(scratch.path());
  fs::create_directories(scratch / L"before\\deeper");
  // Waiting here ensures that the folders exist and have been seen before the rename.
  expect_change(ChangeKind::creation, scratch / L"before\\deeper");

  fs::rename(scratch / L"before", scratch / L"after");
  // After the rename, changes below the folder carry its new name.
  expect_change(ChangeKind::rename_to, scratch / L"after");
  write_file(scratch / L"after\\deeper\\x.jpg", "x");
  expect_change(ChangeKind::creation, scratch / L"after\\deeper\\x.jpg");
}

TEST_F(WindowsFolderWatcher, AFileIsWatchedAlone) {
  write_file(scratch / L"watched.jpg", "x");
  write_file(scratch / L"sibling.jpg", "x");
  fs::create_directories(scratch / L"sub");
  watch(scratch / L"watched.jpg");

  // Changes beside the watched file and in a subfolder must be ignored.
  write_file(scratch / L"sibling.jpg", "changed");
  write_file(scratch / L"sub\\inner.jpg", "x");
  write_file(scratch / L"watched.jpg", "changed");
  expect_change(ChangeKind::modification, scratch / L"watched.jpg");
  // The new name is not watched, so the file left the watch; a file moved onto the watched name
  // joins it.
  fs::rename(scratch / L"watched.jpg", scratch / L"moved.jpg");
  expect_change(ChangeKind::removal, scratch / L"watched.jpg");
  fs::rename(scratch / L"sibling.jpg", scratch / L"watched.jpg");
  expect_change(ChangeKind::creation, scratch / L"watched.jpg");

  // Every recorded path is the watched file, so nothing beside it got through.
  for (const Seen& seen : recorder->changes()) EXPECT_EQ(seen.path, scratch / L"watched.jpg") << seen;
}

TEST_F(WindowsFolderWatcher, RelativePathsAreTakenFromTheWorkingFolder) {
  fs::create_directories(scratch / L"photos");
  const fs::path previous = fs::current_path();
  // Both watches are made while the scratch folder is the working folder, and an empty path stands
  // for the working folder itself.
  fs::current_path(scratch.path());
  watch(L"photos");
  watch(L"");
  // Restored before any change is made, so the watches must keep the folders they resolved to.
  fs::current_path(previous);

  write_file(scratch / L"photos\\a.jpg", "x");
  write_file(scratch / L"top.jpg", "x");
  expect_change(ChangeKind::creation, scratch / L"photos\\a.jpg");
  expect_change(ChangeKind::creation, scratch / L"top.jpg");
}

TEST_F(WindowsFolderWatcher, APathThatIsNeitherFileNorFolderIsRefused) {
  // A missing path, a path under a missing folder and a device all get the same refusal.
  for (const fs::path& path : {scratch / L"missing", scratch / L"missing\\deeper", fs::path(L"\\\\.\\NUL")}) {
    const weft::Status status = watcher.watch(path);
    ASSERT_FALSE(status.ok()) << weft::windows_services::narrow_lossy(path.native());
    EXPECT_EQ(status.error().message, "Input watch path is neither a file nor a directory.");
  }
}

TEST_F(WindowsFolderWatcher, RemovingTheWatchedFolderIsReportedAsAnError) {
  if (windows_test::running_under_wine()) {
    GTEST_SKIP() << "wine keeps a removed folder in place, without a pending delete, while a watch holds it open";
  }
  fs::create_directories(scratch / L"root\\sub");
  watch(scratch / L"root");

  // Removing the watched folder itself ends in an error that names the folder, not in a change.
  fs::remove_all(scratch / L"root");
  ASSERT_TRUE(recorder->wait_for_error());
  EXPECT_EQ(recorder->errors().front().paths, std::vector<fs::path>{scratch / L"root"});
}

TEST_F(WindowsFolderWatcher, LostChangesAreReportedAndTheWatchCatchesUp) {
  // The handler holds the thread while the changes pile up beyond what one fetch holds. What it
  // uses is shared with it: the thread may still run it after the test.
  struct Gate {
    std::mutex mutex;
    std::promise<void> entered;
    bool first = true;
  };
  auto gate = std::make_shared<Gate>();
  // The test holds the gate's mutex, so the handler's first call stops inside the handler until
  // the test releases it.
  std::unique_lock closed(gate->mutex);
  auto created = weft::native_services()->create_folder_watcher([gate, recorder = recorder](const FolderNotification& n) {
    // Only the first call signals and waits; every later call runs straight through.
    if (std::exchange(gate->first, false)) {
      gate->entered.set_value();
      std::lock_guard wait_for_open(gate->mutex);
    }
    recorder->record(n);
  });
  ASSERT_TRUE(created.ok());
  FolderWatcher blocked = std::move(created).value();
  ASSERT_TRUE(blocked.watch(scratch.path()).ok());

  write_file(scratch / L"first", "");
  // From here on the handler is stuck, so the watcher cannot deliver while the files below are
  // made.
  gate->entered.get_future().wait();
  // Long names make each record larger, so fewer of them fit into one fetch.
  for (int i = 0; i < 2000; ++i) write_file(scratch / (L"file-with-a-longer-name-" + std::to_wstring(i)), "");
  // Made while changes are being lost, so catching up must still find them.
  fs::create_directories(scratch / L"made-while-lost");
  write_file(scratch / L"made-while-lost\\inside.jpg", "x");
  // Releases the handler, and delivery resumes with the loss reported.
  closed.unlock();

  ASSERT_TRUE(recorder->wait_for_error());
  EXPECT_EQ(recorder->errors().front().message, "Too many changes at once: some were lost");
  EXPECT_TRUE(recorder->errors().front().paths.empty());
  // After the loss, the watch still reports a file that was made during it.
  EXPECT_TRUE(recorder->wait_for({ChangeKind::creation, scratch / L"made-while-lost\\inside.jpg"}));
}

TEST(WindowsFolderWatcherDrop, NothingIsDeliveredOnceItIsDroppedAndTheHandlerIsReleased) {
  ScratchFolder scratch;
  auto owned = std::make_shared<int>(0);
  std::weak_ptr<int> observed = owned;
  auto dropped = std::make_shared<std::atomic<bool>>(false);
  auto late = std::make_shared<std::atomic<int>>(0);
  {
    // Each call sleeps 5 ms, so the handler is still busy with the first batch when the watcher is
    // dropped.
    auto created = weft::native_services()->create_folder_watcher([owned, dropped, late](const FolderNotification&) {
      if (*dropped) ++*late;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    // From here on the handler holds the only reference, so `observed` expires only when the
    // handler is destroyed.
    owned.reset();
    ASSERT_TRUE(created.ok());
    ASSERT_TRUE(created->watch(scratch.path()).ok());
    for (int i = 0; i < 50; ++i) write_file(scratch / (L"busy-" + std::to_wstring(i)), "x");
    // Lets deliveries start before the block ends and the watcher is destroyed.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  *dropped = true;
  // `dropped` is now set, so a handler call for these changes would count as late.
  for (int i = 0; i < 50; ++i) write_file(scratch / (L"after-" + std::to_wstring(i)), "x");
  // Polls for up to 20 seconds for the handler to be released.
  for (int i = 0; i < 2000 && !observed.expired(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(observed.expired());
  // No call reached the handler after the watcher was destroyed.
  EXPECT_EQ(*late, 0);
}

}  // namespace
