// File dialogs on GTK without a desktop portal: GtkFileChooserNative falls back to GTK's own
// chooser, which the test answers through its widget tree as a user would, while the loop runs.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>

#include "gtk_backend.h"
#include "gtk_harness.h"
#include "gtk_wait.h"
#include "unit/support/scratch_folder.h"
#include "weft/dialog.h"

namespace {

namespace fs = std::filesystem;

// Collects the visible file chooser dialogs among the toplevels; hidden ones that GTK may still
// keep are not counted.
std::vector<GtkWidget*> open_choosers() {
  std::vector<GtkWidget*> choosers;
  GList* list = gtk_window_list_toplevels();
  for (GList* entry = list; entry; entry = entry->next) {
    auto* widget = GTK_WIDGET(entry->data);
    if (GTK_IS_FILE_CHOOSER_DIALOG(widget) && gtk_widget_get_visible(widget)) choosers.push_back(widget);
  }
  g_list_free(list);
  return choosers;
}

class GtkFileChooserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // No portal: GTK's own chooser, in this process, is the one shown.
    g_setenv("GTK_USE_PORTAL", "0", TRUE);
    // Without a display the backend's loop cannot start, and every test here stops at this point.
    ASSERT_TRUE(harness.start()) << "no display";
    // One file matches the png filter and one does not, so both kinds are in the folder the
    // chooser shows.
    std::ofstream(folder / "photo.png") << "png";
    std::ofstream(folder / "notes.txt") << "txt";
  }
  // Every test must leave no chooser on screen: an answered dialog has to go away while the loop
  // runs.
  void TearDown() override { EXPECT_TRUE(gtk_test::iterate_until([] { return open_choosers().empty(); })); }

  // Shows the dialog and waits until its chooser is on screen.
  GtkWidget* show(const weft::FileDialog& dialog) {
    // The answer stays empty until the backend calls back, which lets a test tell "shown" from
    // "answered".
    harness.backend.show_file_dialog(dialog, [this](std::vector<fs::path> chosen) { answer = std::move(chosen); });
    // Exactly one chooser is expected; a second one would mean an earlier dialog was left open.
    EXPECT_TRUE(gtk_test::iterate_until([] { return open_choosers().size() == 1; }));
    // Null when none appeared, so each test checks for it before using the chooser.
    return open_choosers().empty() ? nullptr : open_choosers().front();
  }

  gtk_test::Harness harness{std::make_unique<test_support::PageAssets>()};
  test_support::ScratchFolder folder;
  std::optional<std::vector<fs::path>> answer;
};

TEST_F(GtkFileChooserTest, OpeningAnswersTheChosenFileAndTheLoopGoesOn) {
  weft::FileDialog dialog;
  dialog.title = "Pick a photo";
  // One filter is passed, and the chooser is expected to list exactly that one by its name.
  dialog.filters = {{"Images", {"png"}}};
  dialog.default_path = folder.path();
  GtkWidget* chooser = show(dialog);
  ASSERT_NE(chooser, nullptr);
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(chooser)), "Pick a photo");
  EXPECT_EQ(gtk_file_chooser_get_action(GTK_FILE_CHOOSER(chooser)), GTK_FILE_CHOOSER_ACTION_OPEN);
  GSList* filters = gtk_file_chooser_list_filters(GTK_FILE_CHOOSER(chooser));
  ASSERT_EQ(g_slist_length(filters), 1u);
  EXPECT_STREQ(gtk_file_filter_get_name(GTK_FILE_FILTER(filters->data)), "Images");
  g_slist_free(filters);
  EXPECT_FALSE(answer.has_value()) << "shown, not yet answered";

  // The test waits for the chooser to report the selection before it accepts, so the accept
  // carries the chosen file.
  ASSERT_TRUE(gtk_file_chooser_select_filename(GTK_FILE_CHOOSER(chooser), (folder / "photo.png").c_str()));
  ASSERT_TRUE(gtk_test::iterate_until([&] {
    GSList* selected = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(chooser));
    const bool ready = selected != nullptr;
    g_slist_free_full(selected, g_free);
    return ready;
  }));
  // The accept response is the one the chooser's Open button sends.
  gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
  ASSERT_TRUE(gtk_test::iterate_until([&] { return answer.has_value(); }));
  EXPECT_EQ(*answer, std::vector<fs::path>{folder / "photo.png"});
}

TEST_F(GtkFileChooserTest, SavingSuggestsTheNameAndCancellingAnswersNothing) {
  weft::FileDialog dialog;
  dialog.kind = weft::FileDialog::Kind::save;
  // A default path that ends in a file name gives the chooser both the folder and the suggested
  // name.
  dialog.default_path = folder / "report.csv";
  GtkWidget* chooser = show(dialog);
  ASSERT_NE(chooser, nullptr);
  EXPECT_EQ(gtk_file_chooser_get_action(GTK_FILE_CHOOSER(chooser)), GTK_FILE_CHOOSER_ACTION_SAVE);
  gchar* name = gtk_file_chooser_get_current_name(GTK_FILE_CHOOSER(chooser));
  EXPECT_STREQ(name, "report.csv");
  g_free(name);
  // Cancelling still calls back, with an empty list rather than no answer.
  gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL);
  ASSERT_TRUE(gtk_test::iterate_until([&] { return answer.has_value(); }));
  EXPECT_TRUE(answer->empty());
}

}  // namespace
