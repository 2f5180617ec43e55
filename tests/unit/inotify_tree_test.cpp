// The watcher thread's view of inotify, driven by hand: a test changes the folders, then hands the
// tree every event that the system queued for those changes, as the thread does, and sees the
// exact notifications in order.
#include "inotify_tree.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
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
using weft::WatcherError;
using weft::linux_services::AddWatch;
using weft::linux_services::InotifyTree;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

using Seen = test_support::SeenChange;

// A tree on an inotify descriptor of its own. Changes are queued by the system call that makes
// them, so whatever a test did is in the queue when it asks.
class TreeUnderTest {
 public:
  explicit TreeUnderTest(AddWatch add_watch = ::inotify_add_watch)
      : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)),
        tree_(fd_, [this](const FolderNotification& n) { record(n); }, std::move(add_watch)) {}
  ~TreeUnderTest() { ::close(fd_); }
  TreeUnderTest(const TreeUnderTest&) = delete;
  TreeUnderTest& operator=(const TreeUnderTest&) = delete;

  weft::Status add_root(const fs::path& path) { return tree_.add_root(path, false); }

  // The changes that the tree made of every event queued so far.
  std::vector<Seen> changes() {
    alignas(inotify_event) char buffer[64 * 1024];
    ssize_t length;
    while ((length = ::read(fd_, buffer, sizeof buffer)) > 0) {
      ++reads_;
      for (ssize_t at = 0; at < length;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        tree_.handle(*event);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
      tree_.end_of_read();
    }
    EXPECT_EQ(errno, EAGAIN);
    tree_.end_of_events();
    return std::exchange(changes_, {});
  }
  // What is announced once the writes not closed have been quiet for long enough.
  std::vector<Seen> changes_once_writes_are_quiet() {
    tree_.announce_unclosed_writes(InotifyTree::Clock::now() + InotifyTree::unclosed_write_quiet);
    return std::exchange(changes_, {});
  }
  std::vector<WatcherError> errors() { return std::exchange(errors_, {}); }
  // Notifications delivered and reads made since the last call.
  std::pair<int, int> notifications_and_reads() {
    return {std::exchange(notifications_, 0), std::exchange(reads_, 0)};
  }

 private:
  void record(const FolderNotification& notification) {
    ++notifications_;
    if (const auto* change = std::get_if<FolderChange>(&notification)) {
      for (const fs::path& path : change->paths) changes_.push_back({change->kind, path});
    } else {
      errors_.push_back(std::get<WatcherError>(notification));
    }
  }

  int fd_;
  InotifyTree tree_;
  std::vector<Seen> changes_;
  std::vector<WatcherError> errors_;
  int notifications_ = 0;
  int reads_ = 0;
};

// A watched folder and one beside it that nothing watches, as a desktop's trash is.
class InotifyTreeMoveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(watched / "sub");
    const weft::Status status = tree.add_root(watched.path());
    ASSERT_TRUE(status.ok()) << status.error().message;
  }

  ScratchFolder watched;
  ScratchFolder outside;
  TreeUnderTest tree;
};

TEST_F(InotifyTreeMoveTest, AFileMovedWithinIsRenamedOutIsRemovedInIsCreated) {
  const struct {
    std::string name;
    std::function<void()> move;
    std::vector<Seen> expected;
  } cases[] = {
      {"within a folder", [&] { fs::rename(watched / "a.jpg", watched / "b.jpg"); },
       {{ChangeKind::rename_from, watched / "a.jpg"}, {ChangeKind::rename_to, watched / "b.jpg"}}},
      {"into a subfolder", [&] { fs::rename(watched / "a.jpg", watched / "sub/a.jpg"); },
       {{ChangeKind::rename_from, watched / "a.jpg"}, {ChangeKind::rename_to, watched / "sub/a.jpg"}}},
      {"out of the tree", [&] { fs::rename(watched / "a.jpg", outside / "a.jpg"); },
       {{ChangeKind::removal, watched / "a.jpg"}}},
      {"into the tree", [&] { fs::rename(outside / "c.jpg", watched / "sub/c.jpg"); },
       {{ChangeKind::creation, watched / "sub/c.jpg"}}},
      // The moved-from of the first waits for its own moved-to, not for the second's.
      {"one out, then another in",
       [&] {
         fs::rename(watched / "a.jpg", outside / "a.jpg");
         fs::rename(outside / "c.jpg", watched / "c.jpg");
       },
       {{ChangeKind::removal, watched / "a.jpg"}, {ChangeKind::creation, watched / "c.jpg"}}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    for (const fs::path& folder : {watched.path(), watched / "sub", outside.path()}) {
      for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        if (entry.is_regular_file()) fs::remove(entry.path());
      }
    }
    write_file(watched / "a.jpg", "x");
    write_file(outside / "c.jpg", "x");
    tree.changes();

    test.move();
    EXPECT_EQ(tree.changes(), test.expected);
  }
}

TEST_F(InotifyTreeMoveTest, AFolderRenamedWithinKeepsItsWatchesUnderTheNewName) {
  fs::create_directories(watched / "album/inner");
  tree.changes();

  fs::rename(watched / "album", watched / "sub/renamed");
  EXPECT_THAT(tree.changes(), ElementsAre(Seen{ChangeKind::rename_from, watched / "album"},
                                          Seen{ChangeKind::rename_to, watched / "sub/renamed"}));
  write_file(watched / "sub/renamed/inner/new.jpg", "x");
  EXPECT_THAT(tree.changes(), Contains(Seen{ChangeKind::creation, watched / "sub/renamed/inner/new.jpg"}));
}

TEST_F(InotifyTreeMoveTest, AFolderMovedOutIsRemovedAndNoLongerWatched) {
  fs::create_directories(watched / "album/inner");
  tree.changes();

  fs::rename(watched / "album", outside / "album");
  EXPECT_THAT(tree.changes(), ElementsAre(Seen{ChangeKind::removal, watched / "album"}));
  write_file(outside / "album/inner/after.jpg", "x");
  EXPECT_THAT(tree.changes(), IsEmpty());
  EXPECT_THAT(tree.errors(), IsEmpty());
}

TEST_F(InotifyTreeMoveTest, AFolderMovedInIsCreatedWithWhatItHoldsAndWatched) {
  fs::create_directories(outside / "album/inner");
  write_file(outside / "album/inner/old.jpg", "x");

  fs::rename(outside / "album", watched / "album");
  EXPECT_THAT(tree.changes(), ElementsAre(Seen{ChangeKind::creation, watched / "album/inner"},
                                          Seen{ChangeKind::creation, watched / "album/inner/old.jpg"},
                                          Seen{ChangeKind::creation, watched / "album"}));
  write_file(watched / "album/inner/new.jpg", "x");
  EXPECT_THAT(tree.changes(), Contains(Seen{ChangeKind::creation, watched / "album/inner/new.jpg"}));
}

TEST_F(InotifyTreeMoveTest, OneWriteIsOneChangeWhateverTheSystemReportsOfIt) {
  const struct {
    std::string name;
    std::function<void()> change;
    std::vector<Seen> expected;
  } cases[] = {
      {"a new file written", [&] { write_file(watched / "new.jpg", "jpeg data"); },
       {{ChangeKind::creation, watched / "new.jpg"}, {ChangeKind::modification, watched / "new.jpg"}}},
      {"a file written over, in several writes",
       [&] {
         std::ofstream out(watched / "old.jpg", std::ios::binary | std::ios::trunc);
         for (int i = 0; i < 4; ++i) out.write("data", 4).flush();
       },
       {{ChangeKind::modification, watched / "old.jpg"}}},
      {"attributes and times changed",
       [&] {
         ::chmod((watched / "old.jpg").c_str(), 0600);
         fs::last_write_time(watched / "old.jpg", fs::file_time_type::clock::now());
       },
       {{ChangeKind::modification, watched / "old.jpg"}}},
  };
  write_file(watched / "old.jpg", "x");
  tree.changes();
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    test.change();
    EXPECT_EQ(tree.changes(), test.expected);
  }
}

// The reports of one write may come in several reads; the write is announced once, when closed.
TEST_F(InotifyTreeMoveTest, AWriteIsAnnouncedWhenClosedOrOnceItIsQuiet) {
  write_file(watched / "slow.jpg", "");
  tree.changes();
  const int fd = ::open((watched / "slow.jpg").c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, "part", 4), 4);
  EXPECT_THAT(tree.changes(), IsEmpty());
  ASSERT_EQ(::fchmod(fd, 0600), 0);
  EXPECT_THAT(tree.changes(), IsEmpty());
  ASSERT_EQ(::write(fd, "rest", 4), 4);
  ::close(fd);
  EXPECT_THAT(tree.changes(), ElementsAre(Seen{ChangeKind::modification, watched / "slow.jpg"}));

  // A truncation has no close to wait for.
  fs::resize_file(watched / "slow.jpg", 1);
  EXPECT_THAT(tree.changes(), IsEmpty());
  EXPECT_THAT(tree.changes_once_writes_are_quiet(), ElementsAre(Seen{ChangeKind::modification, watched / "slow.jpg"}));
  EXPECT_THAT(tree.changes_once_writes_are_quiet(), IsEmpty());
}

TEST_F(InotifyTreeMoveTest, ABurstOfNewFilesComesInFewNotificationsWithEachFileOncePerChange) {
  constexpr int files = 500;
  tree.notifications_and_reads();
  std::vector<Seen> created, written;
  for (int i = 0; i < files; ++i) {
    const fs::path path = watched / "sub" / ("IMG_" + std::to_string(i) + ".JPG");
    write_file(path, "jpeg data");
    created.push_back({ChangeKind::creation, path});
    written.push_back({ChangeKind::modification, path});
  }
  std::vector<Seen> expected = created;
  expected.insert(expected.end(), written.begin(), written.end());

  EXPECT_EQ(tree.changes(), expected);
  const auto [notifications, reads] = tree.notifications_and_reads();
  EXPECT_LE(notifications, 2 * reads);
}

// A writer that fills a new folder while the walk puts its watch in place: the files made after
// the watch are seen by the walk and reported by the system as well, and announced once.
TEST(InotifyTreeWalk, AFileBothWalkedAndReportedIsAnnouncedOnce) {
  ScratchFolder scratch;
  const fs::path racing = scratch / "racing";
  AddWatch fill_after_watch = [racing](int fd, const char* path, std::uint32_t mask) {
    const int wd = ::inotify_add_watch(fd, path, mask);
    if (fs::path(path) == racing) {
      for (const char* name : {"a.jpg", "b.jpg"}) std::ofstream(racing / name) << "x";
    }
    return wd;
  };
  TreeUnderTest tree(fill_after_watch);
  ASSERT_TRUE(tree.add_root(scratch.path()).ok());

  fs::create_directory(racing);
  std::vector<Seen> changes = tree.changes();
  for (const char* name : {"a.jpg", "b.jpg"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(std::count(changes.begin(), changes.end(), Seen{ChangeKind::creation, racing / name}), 1);
    EXPECT_EQ(std::count(changes.begin(), changes.end(), Seen{ChangeKind::modification, racing / name}), 1);
  }
  EXPECT_EQ(std::count(changes.begin(), changes.end(), Seen{ChangeKind::creation, racing}), 1);

  // Once the queue was empty, a new file of that name is a change of its own.
  fs::remove(racing / "a.jpg");
  write_file(racing / "a.jpg", "y");
  EXPECT_THAT(tree.changes(), ElementsAre(Seen{ChangeKind::removal, racing / "a.jpg"},
                                          Seen{ChangeKind::creation, racing / "a.jpg"},
                                          Seen{ChangeKind::modification, racing / "a.jpg"}));
}

// Stands in for a system whose limit is `cap` watches: a new watch past it is refused as the
// kernel refuses it, with ENOSPC, while watches already held are updated as usual.
AddWatch capped_at(std::size_t cap) {
  auto held = std::make_shared<std::set<int>>();
  return [cap, held](int fd, const char* path, std::uint32_t mask) {
    const int wd = ::inotify_add_watch(fd, path, mask);
    if (wd < 0 || held->count(wd) > 0) return wd;
    if (held->size() == cap) {
      ::inotify_rm_watch(fd, wd);
      errno = ENOSPC;
      return -1;
    }
    held->insert(wd);
    return wd;
  };
}

std::string limit_message() {
  std::string limit;
  std::ifstream("/proc/sys/fs/inotify/max_user_watches") >> limit;
  return "inotify watch limit reached (fs.inotify.max_user_watches = " + limit +
         "); raise it with sysctl fs.inotify.max_user_watches=<more>";
}

TEST(InotifyTreeWatchLimit, WatchesWhatFitsAndNamesTheFoldersLeftOut) {
  ScratchFolder scratch;
  for (const char* name : {"a", "b", "c"}) fs::create_directories(scratch / name / "below");
  // The root and one of its folders fit; the walk goes on past the first refusal.
  TreeUnderTest tree(capped_at(2));

  const weft::Status status = tree.add_root(scratch.path());
  ASSERT_TRUE(status.ok()) << status.error().message;
  const std::vector<WatcherError> errors = tree.errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].message, limit_message());
  // The folder that fit has its own subfolder named; below those left out nothing is named,
  // as nothing there is watched either.
  const std::set<fs::path> left_out(errors[0].paths.begin(), errors[0].paths.end());
  std::vector<fs::path> fitted;
  std::set<fs::path> expected;
  for (const char* name : {"a", "b", "c"}) {
    if (left_out.count(scratch / name) == 0) {
      fitted.push_back(scratch / name);
      expected.insert(scratch / name / "below");
    } else {
      expected.insert(scratch / name);
    }
  }
  ASSERT_EQ(fitted.size(), 1u) << ::testing::PrintToString(errors[0].paths);
  EXPECT_EQ(left_out, expected);
  EXPECT_EQ(errors[0].paths.size(), expected.size());

  write_file(fitted[0] / "in.jpg", "x");
  for (const fs::path& folder : left_out) write_file(folder / "out.jpg", "x");
  for (const Seen& seen : tree.changes()) EXPECT_EQ(seen.path, fitted[0] / "in.jpg");

  fs::create_directory(scratch / "later");
  EXPECT_THAT(tree.changes(), ElementsAre(Seen{ChangeKind::creation, scratch / "later"}));
  const std::vector<WatcherError> later = tree.errors();
  ASSERT_EQ(later.size(), 1u);
  EXPECT_EQ(later[0].message, limit_message());
  EXPECT_EQ(later[0].paths, std::vector<fs::path>{scratch / "later"});
}

TEST(InotifyTreeWatchLimit, ARootThatCannotBeWatchedFailsWithTheLimit) {
  ScratchFolder scratch;
  TreeUnderTest tree(capped_at(0));

  const weft::Status status = tree.add_root(scratch.path());
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().message,
            "Error in watcher: " + limit_message() + " about [\"" + scratch.path().string() + "\"]");
}

}  // namespace
