// Blocking message dialogs on GTK, answered from the main loop as a user would.
#include <gtest/gtest.h>

#include <future>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "gtk_message_dialog.h"
#include "gtk_wait.h"
#include "weft/app.h"
#include "weft/context.h"

namespace {

// What the user saw of one dialog.
struct SeenDialog {
  std::string title;
  std::string text;
  GtkMessageType type;
  std::vector<std::string> buttons;  // in the order shown
};

// Answers the message dialogs that open: clicks the button that the dialog's text names in
// `answers`, or closes the dialog when that is the empty text.
class DialogAnswerer {
 public:
  explicit DialogAnswerer(std::map<std::string, std::string> answers) : answers_(std::move(answers)) {
    // Below GTK's own idle work (drawing, and the delete event that closing a window queues): on a
    // busy machine an overdue timer of default priority would be ready at every turn and keep
    // that work from ever running.
    source_ = g_timeout_add_full(G_PRIORITY_LOW, 10, &DialogAnswerer::look, this, nullptr);
  }
  ~DialogAnswerer() { g_source_remove(source_); }
  DialogAnswerer(const DialogAnswerer&) = delete;
  DialogAnswerer& operator=(const DialogAnswerer&) = delete;

  std::vector<SeenDialog> seen;

 private:
  // Like a user, it answers the dialog on top: a modal dialog below another takes no input.
  static gboolean look(gpointer data) {
    auto* self = static_cast<DialogAnswerer*>(data);
    GtkWidget* top = gtk_grab_get_current();
    if (top && GTK_IS_MESSAGE_DIALOG(top) && gtk_widget_get_visible(top) &&
        !g_object_get_data(G_OBJECT(top), "answered")) {
      g_object_set_data(G_OBJECT(top), "answered", top);
      self->answer(top);
    }
    return G_SOURCE_CONTINUE;
  }

  void answer(GtkWidget* dialog) {
    SeenDialog view{gtk_window_get_title(GTK_WINDOW(dialog)), gtk_test::dialog_text(dialog), GTK_MESSAGE_OTHER, {}};
    g_object_get(dialog, "message-type", &view.type, nullptr);
    GtkWidget* actions = gtk_widget_get_parent(gtk_dialog_get_widget_for_response(
        GTK_DIALOG(dialog), weft::linux_gtk::accept_response));
    for (GtkWidget* button : gtk_test::children_of(actions)) {
      view.buttons.emplace_back(gtk_button_get_label(GTK_BUTTON(button)));
    }
    seen.push_back(view);
    const std::string& choice = answers_.at(view.text);
    if (choice.empty()) {
      gtk_window_close(GTK_WINDOW(dialog));
    } else {
      gtk_button_clicked(GTK_BUTTON(gtk_test::find_button(dialog, choice)));
    }
  }

  std::map<std::string, std::string> answers_;
  guint source_ = 0;
};

weft::MessageDialog dialog(std::string message, weft::MessageDialog::Kind kind = weft::MessageDialog::Kind::info) {
  weft::MessageDialog dialog;
  dialog.title = "Update ready";
  dialog.message = std::move(message);
  dialog.kind = kind;
  dialog.ok_label = "Restart now";
  dialog.cancel_label = "Later";
  return dialog;
}

class GtkMessageDialogTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display"; }
};

TEST_F(GtkMessageDialogTest, OnlyTheFirstButtonAccepts) {
  using Kind = weft::MessageDialog::Kind;
  struct Case {
    std::string message;
    Kind kind;
    std::string answer;  // a button's text, or empty to close the dialog
    GtkMessageType type;
    bool accepted;
  };
  const std::vector<Case> cases = {
      {"Accept it?", Kind::info, "Restart now", GTK_MESSAGE_INFO, true},
      {"Decline it?", Kind::warning, "Later", GTK_MESSAGE_WARNING, false},
      {"Close it?", Kind::error, "", GTK_MESSAGE_ERROR, false},
  };
  std::map<std::string, std::string> answers;
  for (const Case& c : cases) answers[c.message] = c.answer;
  DialogAnswerer answerer(answers);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(weft::linux_gtk::run_message_dialog(dialog(c.message, c.kind)), c.accepted);
    ASSERT_FALSE(answerer.seen.empty());
    const SeenDialog& seen = answerer.seen.back();
    EXPECT_EQ(seen.title, "Update ready");
    EXPECT_EQ(seen.text, c.message);
    EXPECT_EQ(seen.type, c.type);
    // GTK's order: the accepting button at the right end.
    EXPECT_EQ(seen.buttons, (std::vector<std::string>{"Later", "Restart now"}));
  }
  EXPECT_EQ(answerer.seen.size(), cases.size());
  EXPECT_TRUE(gtk_test::open_message_dialogs().empty());
}

TEST_F(GtkMessageDialogTest, WithoutButtonTextsThereIsOneOkButton) {
  DialogAnswerer answerer(std::map<std::string, std::string>{{"Plain", "OK"}});
  weft::MessageDialog plain;
  plain.message = "Plain";
  EXPECT_TRUE(weft::linux_gtk::run_message_dialog(plain));
  ASSERT_EQ(answerer.seen.size(), 1u);
  EXPECT_EQ(answerer.seen[0].buttons, (std::vector<std::string>{"OK"}));
}

// The application's dialog from worker threads: shown on the main thread while the loop goes on,
// two at once among them.
TEST_F(GtkMessageDialogTest, WorkerThreadsWaitForTheirAnswers) {
  weft::Builder builder;
  weft::Result<weft::App> app = builder.build(weft::GeneratedContext{});
  ASSERT_TRUE(app.ok()) << app.error().message;
  const weft::AppHandle handle = app->handle();

  DialogAnswerer answerer({{"From a worker", "Restart now"}, {"Another worker", "Later"}, {"A third", ""}});
  std::vector<std::future<bool>> answers;
  for (const char* message : {"From a worker", "Another worker", "A third"}) {
    answers.push_back(std::async(std::launch::async, [handle, message] {
      return handle.show_message_dialog(dialog(message));
    }));
  }
  ASSERT_TRUE(gtk_test::iterate_until([&] {
    for (const auto& answer : answers) {
      if (answer.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return false;
    }
    return true;
  }));
  EXPECT_TRUE(answers[0].get());
  EXPECT_FALSE(answers[1].get());
  EXPECT_FALSE(answers[2].get());
  EXPECT_EQ(answerer.seen.size(), 3u);
}

}  // namespace
