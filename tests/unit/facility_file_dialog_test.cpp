// "plugin:dialog|open" and "save" on the headless backend, which answers the chooser as the test
// says; what the user picked is then admitted by the fs scope, and nothing beside it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "facility_fixture.h"
#include "support/scratch_folder.h"
#include "weft/dialog.h"
#include "weft/facilities.h"
#include "weft/fs_scope.h"

namespace {

namespace fs = std::filesystem;
using weft::FileDialog;
using weft::FsAccess;
using weft::Json;

// Both facilities are installed so that what the chooser answers can be checked against the fs
// scope.
shell_test::Running run_dialogs() {
  return facility_test::run_with({weft::facilities::fs(), weft::facilities::dialog()});
}

TEST(FileDialogTest, TheChooserIsShownAsAskedAndAnswersThePaths) {
  shell_test::Running app = run_dialogs();
  // Four queued answers are used in call order by the four calls below: one path, two paths, an
  // empty answer meaning cancel, and the save target.
  app.backend.answer_file_dialogs({{"/data/a.png"}, {"/data/a.png", "/data/b.jpg"}, {}, {"/data/out.csv"}});
  // The second extension carries a leading dot. The recorded filter is expected to hold "png" and
  // "jpg", so the dot is dropped.
  const Json filters = Json::array({{{"name", "Images"}, {"extensions", {"png", ".jpg"}}}});
  EXPECT_EQ(app.call("plugin:dialog|open", {{"options", {{"title", "Pick"}, {"filters", filters}, {"defaultPath", "/data"}}}})
                .unwrap(),
            "/data/a.png");
  // With multiple set, the answer is a JSON list of every picked path instead of a single string.
  EXPECT_EQ(app.call("plugin:dialog|open", {{"options", {{"multiple", true}}}}).unwrap(),
            Json::array({"/data/a.png", "/data/b.jpg"}));
  // An empty answer reaches the page as JSON null. A directory request is recorded as an
  // open_folders dialog.
  EXPECT_EQ(app.call("plugin:dialog|open", {{"options", {{"directory", true}, {"recursive", true}}}}).unwrap(), Json())
      << "cancelled";
  // A bare file name is an acceptable defaultPath for save. A relative path with a folder part is
  // refused, as the next test shows.
  EXPECT_EQ(app.call("plugin:dialog|save", {{"options", {{"defaultPath", "report.csv"}}}}).unwrap(), "/data/out.csv");

  // The backend records each dialog in call order, so index n is the nth call above.
  const auto& shown = app.backend.file_dialogs();
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[0].kind, FileDialog::Kind::open_files);
  EXPECT_EQ(shown[0].title, "Pick");
  ASSERT_EQ(shown[0].filters.size(), 1u);
  EXPECT_EQ(shown[0].filters[0].name, "Images");
  EXPECT_THAT(shown[0].filters[0].extensions, testing::ElementsAre("png", "jpg"));
  EXPECT_EQ(shown[0].default_path, fs::path("/data"));
  // The dialog is expected to be parented to the calling window, "main".
  EXPECT_EQ(shown[0].parent_window, "main");
  EXPECT_FALSE(shown[0].multiple);
  EXPECT_TRUE(shown[1].multiple);
  EXPECT_EQ(shown[2].kind, FileDialog::Kind::open_folders);
  EXPECT_EQ(shown[3].kind, FileDialog::Kind::save);
  EXPECT_EQ(shown[3].default_path, fs::path("report.csv"));
}

// Each case pins the full error text. save accepts no `multiple`, options must be an object, and a
// filter needs at least one non-empty extension. A filter missing `extensions` is reported the
// same way as an empty list. Checking that file_dialogs() stays empty proves that validation
// happens before anything is shown.
TEST(FileDialogTest, BadOptionsAreRefusedAndShowNothing) {
  shell_test::Running app = run_dialogs();
  const struct {
    const char* command;
    Json options;
    const char* error;
  } cases[] = {
      {"open", {{"colour", "red"}}, "dialog options: unknown option `colour`"},
      {"open", {{"multiple", "yes"}}, "dialog options: `multiple` is not true or false"},
      {"open", {{"title", 3}}, "dialog options: `title` is not a text"},
      {"open", {{"filters", {{{"name", "Images"}, {"extensions", Json::array()}}}}},
       "dialog filter options: filter `Images` has no extensions"},
      {"open", {{"filters", {{{"name", "Images"}}}}}, "dialog filter options: filter `Images` has no extensions"},
      {"open", {{"filters", {{{"name", "Any"}, {"extensions", {""}}}}}},
       "dialog filter options: filter `Any` has an empty or invalid extension"},
      {"open", {{"filters", "png"}}, "dialog options: `filters` is not a list of filters"},
      {"save", {{"defaultPath", "some/where.txt"}}, "dialog options: `defaultPath` is not an absolute path or a file name"},
      {"save", {{"multiple", true}}, "dialog options: unknown option `multiple`"},
      {"save", "text", "dialog options: expected an object"},
  };
  for (const auto& c : cases) {
    const weft::Result<Json> answer = app.call(std::string("plugin:dialog|") + c.command, {{"options", c.options}});
    ASSERT_FALSE(answer.ok()) << c.options.dump();
    EXPECT_EQ(answer.error().message, c.error) << c.options.dump();
  }
  EXPECT_TRUE(app.backend.file_dialogs().empty());
}

// Each kind of pick grants something different. An opened file grants read only, and a save target
// grants write only. An opened folder grants its direct entries only. A cancelled chooser grants
// nothing, and nothing next to a pick is granted.
TEST(FileDialogTest, OnlyWhatTheUserPickedIsAddedToTheFsScope) {
  test_support::ScratchFolder folder;
  fs::create_directory(folder / "docs");
  fs::create_directory(folder / "docs" / "deep");
  test_support::write_file(folder / "picked.txt", "the user's choice");
  test_support::write_file(folder / "sibling.txt", "not chosen");
  shell_test::Running app = run_dialogs();
  weft::FsScope* scope = weft::fs_scope(app.handle());
  ASSERT_NE(scope, nullptr);
  const fs::path picked = folder / "picked.txt";
  const fs::path sibling = folder / "sibling.txt";
  const fs::path saved = folder / "saved.txt";
  // The scratch file starts outside the scope, so any admission checked later comes from the
  // dialog alone.
  EXPECT_FALSE(scope->admits(picked, FsAccess::read));

  // Answers are used in call order: the picked file for open, the save target for save, the docs
  // folder for the directory open, and an empty answer for the last open.
  app.backend.answer_file_dialogs({{picked}, {saved}, {folder / "docs"}, {}});
  ASSERT_TRUE(app.call("plugin:dialog|open").ok());
  ASSERT_TRUE(app.call("plugin:dialog|save").ok());
  ASSERT_TRUE(app.call("plugin:dialog|open", {{"options", {{"directory", true}}}}).ok());
  ASSERT_TRUE(app.call("plugin:dialog|open").ok());  // cancelled: nothing is added

  EXPECT_TRUE(scope->admits(picked, FsAccess::read));
  EXPECT_FALSE(scope->admits(picked, FsAccess::write));
  EXPECT_TRUE(scope->admits(saved, FsAccess::write));
  EXPECT_FALSE(scope->admits(saved, FsAccess::read));
  EXPECT_TRUE(scope->admits(folder / "docs" / "a.txt", FsAccess::read));
  // The folder was opened without recursive, so a file one level deeper stays outside the scope.
  EXPECT_FALSE(scope->admits(folder / "docs" / "deep" / "a.txt", FsAccess::read)) << "the folder was not asked recursively";
  EXPECT_FALSE(scope->admits(sibling, FsAccess::read));
  // Picking files inside a folder does not admit the folder itself.
  EXPECT_FALSE(scope->admits(folder.path(), FsAccess::read));

  // End to end: the page reads the file it was given, and still not the one beside it.
  const weft::Result<std::vector<std::uint8_t>> read =
      app.backend.invoke_for_bytes("main", shell_test::local_page, "plugin:fs|read_file", {{"path", picked.string()}});
  // The read goes through the page's own channel as "main", so it passes the same grant and scope
  // checks a page would.
  ASSERT_TRUE(read.ok()) << read.error().message;
  EXPECT_EQ(std::string(read->begin(), read->end()), "the user's choice");
  // The sibling was never picked and still fails with the fs scope's "forbidden path" error, even
  // after reads of its neighbour succeeded.
  const weft::Result<Json> refused = app.call("plugin:fs|read_file", {{"path", sibling.string()}});
  ASSERT_FALSE(refused.ok());
  EXPECT_THAT(refused.error().message, testing::HasSubstr("forbidden path"));
}

}  // namespace
