// What a watcher hands on of one fetch of changes: repeats left out, changes of a kind together
// where that reorders nothing that depends on the order.
#include "folder_change_batch.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using weft::ChangeKind;
using weft::FolderChange;
using weft::FolderNotification;
using weft::WatcherError;
using weft::detail::FolderChangeBatch;

// Short aliases keep the case table readable; each names the ChangeKind enumerator of the same
// name.
constexpr ChangeKind creation = ChangeKind::creation;
constexpr ChangeKind removal = ChangeKind::removal;
constexpr ChangeKind modification = ChangeKind::modification;
constexpr ChangeKind rename_from = ChangeKind::rename_from;
constexpr ChangeKind rename_to = ChangeKind::rename_to;

// One step of a fetch: a change, or (with no path) an error.
struct Step {
  ChangeKind kind;
  std::string path;
};
// batched turns a step into a WatcherError only because its path is empty; the kind of an error
// step is never read.
const Step error_step{removal, ""};

// Gives the token that starts each rendered line; the "?" after the switch is reached only by a
// value outside the five enumerators.
std::string kind_name(ChangeKind kind) {
  switch (kind) {
    case ChangeKind::creation: return "creation";
    case ChangeKind::removal: return "removal";
    case ChangeKind::modification: return "modification";
    case ChangeKind::rename_from: return "rename_from";
    case ChangeKind::rename_to: return "rename_to";
  }
  return "?";
}

// "creation /a /b" for a change, "error" for an error.
std::vector<std::string> rendered(const std::vector<FolderNotification>& notifications) {
  std::vector<std::string> lines;
  for (const FolderNotification& notification : notifications) {
    // Anything other than a FolderChange renders as "error", dropping its message, so a case
    // checks only where the error sits among the changes.
    const auto* change = std::get_if<FolderChange>(&notification);
    if (!change) {
      lines.push_back("error");
      continue;
    }
    std::string line = kind_name(change->kind);
    // generic_string writes forward slashes on every platform, and paths are joined in the order
    // the batch kept them inside one change.
    for (const fs::path& path : change->paths) line += " " + path.generic_string();
    lines.push_back(line);
  }
  return lines;
}

// Feeds the steps, in order, into a fresh batch built with one_path_each, then renders a single
// take(), so each case stands for exactly one fetch.
std::vector<std::string> batched(const std::vector<Step>& steps, bool one_path_each = false) {
  FolderChangeBatch batch(one_path_each);
  for (const Step& step : steps) {
    if (step.path.empty()) {
      // The error's message and empty path list are never checked, only its position in the
      // output.
      batch.add(WatcherError{"lost", {}});
    } else {
      batch.add(step.kind, fs::path(step.path));
    }
  }
  return rendered(batch.take());
}

// Worked case: three creation and modification pairs for a, b, c give two lines, because moving
// each modification after the later creations reorders nothing that depends on order. In "a path
// removed and made again", removal /w/a sits between its two creations, so the second creation is
// neither folded into the first nor moved ahead of the removal.
TEST(FolderChangeBatch, FoldsRepeatsAndGathersKindsWithoutReorderingWhatDependsOnOrder) {
  const struct {
    std::string name;
    std::vector<Step> steps;
    std::vector<std::string> expected;
  } cases[] = {
      {"one write's content, attribute and close reports",
       {{modification, "/w/a.jpg"}, {modification, "/w/a.jpg"}, {modification, "/w/a.jpg"}},
       {"modification /w/a.jpg"}},
      {"a new file written: creation and modification both stay",
       {{creation, "/w/a.jpg"}, {modification, "/w/a.jpg"}, {modification, "/w/a.jpg"}},
       {"creation /w/a.jpg", "modification /w/a.jpg"}},
      {"a burst of new files",
       {{creation, "/w/a"}, {modification, "/w/a"}, {creation, "/w/b"}, {modification, "/w/b"},
        {creation, "/w/c"}, {modification, "/w/c"}},
       {"creation /w/a /w/b /w/c", "modification /w/a /w/b /w/c"}},
      {"a creation that a walk and an event both report", {{creation, "/w/a"}, {creation, "/w/a"}},
       {"creation /w/a"}},
      {"changes apart from each other are no repeat",
       {{modification, "/w/a"}, {rename_from, "/w/a"}, {rename_to, "/w/a"}, {modification, "/w/a"}},
       {"modification /w/a", "rename_from /w/a", "rename_to /w/a", "modification /w/a"}},
      {"a path removed and made again keeps its order",
       {{creation, "/w/a"}, {removal, "/w/a"}, {creation, "/w/b"}, {creation, "/w/a"}},
       {"creation /w/a /w/b", "removal /w/a", "creation /w/a"}},
      {"a rename keeps its two halves apart and in order",
       {{rename_from, "/w/a.jpg"}, {rename_to, "/w/b.jpg"}, {rename_from, "/w/c.jpg"}, {rename_to, "/w/d.jpg"}},
       {"rename_from /w/a.jpg /w/c.jpg", "rename_to /w/b.jpg /w/d.jpg"}},
      {"nothing moves ahead of a change of a folder above it",
       {{creation, "/w/z"}, {rename_from, "/w/d"}, {rename_to, "/w/e"}, {creation, "/w/e/x"}},
       {"creation /w/z", "rename_from /w/d", "rename_to /w/e", "creation /w/e/x"}},
      {"nor of anything below it",
       {{removal, "/w/z"}, {modification, "/w/d/x"}, {removal, "/w/d"}, {removal, "/w/y"}},
       {"removal /w/z", "modification /w/d/x", "removal /w/d /w/y"}},
      {"an error keeps its place",
       {{creation, "/w/a"}, error_step, {creation, "/w/b"}, {creation, "/w/a"}},
       {"creation /w/a", "error", "creation /w/b /w/a"}},
  };
  for (const auto& test : cases) {
    // All cases share one EXPECT_EQ, so the trace is what names the failing case in the output.
    SCOPED_TRACE(test.name);
    EXPECT_EQ(batched(test.steps), test.expected);
  }
}

// With one_path_each set, five steps give four lines: the repeated modification of /w/a folds, but
// no two paths share a line.
TEST(FolderChangeBatch, WithOnePathEachOnlyRepeatsGo) {
  EXPECT_EQ(batched({{creation, "/w/a"}, {modification, "/w/a"}, {modification, "/w/a"}, {creation, "/w/b"},
                     {modification, "/w/b"}},
                    true),
            (std::vector<std::string>{"creation /w/a", "modification /w/a", "creation /w/b", "modification /w/b"}));
}

// take() empties the batch as well as returning its contents, so repeats are only recognised
// within one fetch.
TEST(FolderChangeBatch, StartsAgainEmptyOnceTaken) {
  FolderChangeBatch batch;
  batch.add(modification, "/w/a");
  EXPECT_FALSE(batch.empty());
  EXPECT_EQ(rendered(batch.take()), std::vector<std::string>{"modification /w/a"});
  EXPECT_TRUE(batch.empty());
  // The next fetch's report of the same path is a change of its own.
  batch.add(modification, "/w/a");
  EXPECT_EQ(rendered(batch.take()), std::vector<std::string>{"modification /w/a"});
}

}  // namespace
