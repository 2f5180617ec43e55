// Message dialogs on GTK: modeless, each answered on the main loop when the user answers it, in
// whatever order; and the application's dialogs, which a worker thread may wait for.
#include <gtest/gtest.h>

#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "gtk_backend.h"
#include "gtk_harness.h"
#include "gtk_message_dialog.h"
#include "gtk_wait.h"
#include "weft/app.h"
#include "weft/context.h"
#include "weft/dialog.h"
#include "weft/native_services.h"

namespace {

// What the user sees of one dialog.
struct SeenDialog {
  std::string title;
  GtkMessageType type;
  std::vector<std::string> buttons;  // in the order shown
};

SeenDialog seen(GtkWidget* dialog) {
  SeenDialog view{gtk_window_get_title(GTK_WINDOW(dialog)), GTK_MESSAGE_OTHER, {}};
  g_object_get(dialog, "message-type", &view.type, nullptr);
  GtkWidget* actions = gtk_widget_get_parent(
      gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), weft::linux_gtk::accept_response));
  for (GtkWidget* button : gtk_test::children_of(actions)) {
    view.buttons.emplace_back(gtk_button_get_label(GTK_BUTTON(button)));
  }
  return view;
}

// The visible message dialog with this text; null when there is none.
GtkWidget* dialog_saying(const std::string& text) {
  for (GtkWidget* dialog : gtk_test::open_message_dialogs()) {
    if (gtk_test::dialog_text(dialog) == text) return dialog;
  }
  return nullptr;
}

// Clicks the button with this text, or closes the dialog when the text is empty, as a user would.
void answer(GtkWidget* dialog, const std::string& choice) {
  if (choice.empty()) {
    gtk_window_close(GTK_WINDOW(dialog));
  } else {
    gtk_button_clicked(GTK_BUTTON(gtk_test::find_button(dialog, choice)));
  }
}

bool wait_for_dialogs(std::size_t count) {
  return gtk_test::iterate_until([count] { return gtk_test::open_message_dialogs().size() == count; });
}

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
  void SetUp() override { ASSERT_TRUE(harness.start()) << "no display"; }
  void TearDown() override { EXPECT_TRUE(wait_for_dialogs(0)) << "every dialog went with its answer"; }

  // Shows the dialog; its answer lands in `answers` at `slot`.
  void show(const weft::MessageDialog& shown, std::size_t slot) {
    harness.backend.show_message_dialog(shown, [this, slot](bool accepted) {
      EXPECT_FALSE(answers.at(slot).has_value()) << "answered once";
      answers.at(slot) = accepted;
    });
  }

  gtk_test::Harness harness{std::make_unique<test_support::PageAssets>()};
  std::vector<std::optional<bool>> answers;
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
  answers.resize(cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.message);
    show(dialog(c.message, c.kind), i);
    ASSERT_TRUE(wait_for_dialogs(1));
    GtkWidget* shown = dialog_saying(c.message);
    ASSERT_NE(shown, nullptr);
    const SeenDialog view = seen(shown);
    EXPECT_EQ(view.title, "Update ready");
    EXPECT_EQ(view.type, c.type);
    // GTK's order: the accepting button at the right end.
    EXPECT_EQ(view.buttons, (std::vector<std::string>{"Later", "Restart now"}));
    EXPECT_FALSE(answers[i].has_value()) << "shown, not yet answered";
    answer(shown, c.answer);
    ASSERT_TRUE(gtk_test::iterate_until([&] { return answers[i].has_value(); }));
    EXPECT_EQ(answers[i], c.accepted);
    EXPECT_TRUE(wait_for_dialogs(0));
  }
}

TEST_F(GtkMessageDialogTest, WithoutButtonTextsThereIsOneOkButton) {
  answers.resize(1);
  weft::MessageDialog plain;
  plain.message = "Plain";
  show(plain, 0);
  ASSERT_TRUE(wait_for_dialogs(1));
  GtkWidget* shown = dialog_saying("Plain");
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(seen(shown).buttons, (std::vector<std::string>{"OK"}));
  answer(shown, "OK");
  ASSERT_TRUE(gtk_test::iterate_until([&] { return answers[0].has_value(); }));
  EXPECT_EQ(answers[0], true);
}

// Nothing waits for a dialog: the loop goes on serving other work while several are open, and
// each answer reaches its own dialog's caller in the order the user gives them.
TEST_F(GtkMessageDialogTest, SeveralDialogsStayOpenTogetherAndAnswerInAnyOrder) {
  const std::vector<std::string> messages = {"First", "Second", "Third"};
  answers.resize(messages.size());
  for (std::size_t i = 0; i < messages.size(); ++i) show(dialog(messages[i]), i);
  ASSERT_TRUE(wait_for_dialogs(3));
  bool served = false;
  std::thread([&] { harness.post([&] { served = true; }); }).join();
  ASSERT_TRUE(gtk_test::iterate_until([&] { return served; })) << "the loop runs while dialogs are open";

  answer(dialog_saying("Second"), "Restart now");
  ASSERT_TRUE(gtk_test::iterate_until([&] { return answers[1].has_value(); }));
  EXPECT_EQ(answers, (std::vector<std::optional<bool>>{std::nullopt, true, std::nullopt}));
  answer(dialog_saying("Third"), "");
  answer(dialog_saying("First"), "Later");
  ASSERT_TRUE(gtk_test::iterate_until([&] { return answers[0] && answers[2]; }));
  EXPECT_EQ(answers, (std::vector<std::optional<bool>>{false, true, false}));
}

TEST_F(GtkMessageDialogTest, DialogsStillOpenWhenTheBackendGoesCloseUnanswered) {
  answers.resize(1);
  auto backend = std::make_unique<weft::linux_gtk::GtkBackend>();
  ASSERT_TRUE(backend->create_event_loop(harness).ok());
  backend->show_message_dialog(dialog("Left open"), [this](bool accepted) { answers[0] = accepted; });
  ASSERT_TRUE(wait_for_dialogs(1));
  backend.reset();
  EXPECT_TRUE(wait_for_dialogs(0));
  gtk_test::iterate_until([] { return false; }, std::chrono::milliseconds(100));
  EXPECT_FALSE(answers[0].has_value());
}

// The application's dialogs on the GTK backend. The loop is served by iterating the main context,
// as gtk_main would.
class GtkAppDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    weft::Builder builder;
    weft::Platform platform{[] { return std::make_unique<weft::linux_gtk::GtkBackend>(); }, weft::native_services()};
    weft::Result<weft::App> built = builder.build(weft::GeneratedContext{}, std::move(platform));
    ASSERT_TRUE(built.ok()) << built.error().message;
    app.emplace(std::move(*built));
  }
  void TearDown() override { EXPECT_TRUE(wait_for_dialogs(0)); }

  std::optional<weft::App> app;
};

TEST_F(GtkAppDialogTest, WorkerThreadsAskAndEachGetsItsOwnAnswer) {
  const weft::AppHandle handle = app->handle();
  const std::vector<std::string> messages = {"From a worker", "Another worker", "A third"};
  std::vector<std::future<weft::Result<bool>>> asked;
  for (const std::string& message : messages) {
    asked.push_back(std::async(std::launch::async, [handle, message] { return handle.ask(dialog(message)); }));
  }
  ASSERT_TRUE(wait_for_dialogs(3));
  answer(dialog_saying("A third"), "");
  answer(dialog_saying("From a worker"), "Restart now");
  answer(dialog_saying("Another worker"), "Later");
  ASSERT_TRUE(gtk_test::iterate_until([&] {
    for (const auto& pending : asked) {
      if (pending.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return false;
    }
    return true;
  }));
  const std::vector<bool> expected = {true, false, false};
  for (std::size_t i = 0; i < asked.size(); ++i) {
    weft::Result<bool> result = asked[i].get();
    ASSERT_TRUE(result.ok()) << messages[i] << ": " << result.error().message;
    EXPECT_EQ(*result, expected[i]) << messages[i];
  }
}

// The main thread serves the loop that would answer: it may not wait, and learns so at once.
TEST_F(GtkAppDialogTest, AskingOnTheMainThreadIsAnErrorAndShowsNothing) {
  weft::Result<bool> asked = app->handle().ask(dialog("Never shown"));
  ASSERT_FALSE(asked.ok());
  EXPECT_EQ(asked.error().message, "a dialog cannot be awaited on the main thread");
  gtk_test::iterate_until([] { return false; }, std::chrono::milliseconds(100));
  EXPECT_TRUE(gtk_test::open_message_dialogs().empty());
}

TEST_F(GtkAppDialogTest, TheMainThreadShowsADialogAndHearsTheAnswerLater) {
  std::optional<bool> heard;
  app->handle().show_message_dialog(dialog("From the main thread"), [&heard](bool accepted) { heard = accepted; });
  ASSERT_TRUE(wait_for_dialogs(1));
  EXPECT_FALSE(heard.has_value());
  answer(dialog_saying("From the main thread"), "Restart now");
  ASSERT_TRUE(gtk_test::iterate_until([&] { return heard.has_value(); }));
  EXPECT_EQ(heard, true);
}

// The application's end answers nobody: a worker waiting for a dialog gets an error instead of
// waiting for ever, and the dialog goes with the backend.
TEST_F(GtkAppDialogTest, AWorkerStillWaitingWhenTheApplicationEndsGetsAnError) {
  const weft::AppHandle handle = app->handle();
  std::future<weft::Result<bool>> asked =
      std::async(std::launch::async, [handle] { return handle.ask(dialog("Unanswered")); });
  ASSERT_TRUE(wait_for_dialogs(1));
  handle.exit(0);
  app.reset();
  ASSERT_EQ(asked.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  weft::Result<bool> result = asked.get();
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().message, "the event loop has ended");
}

}  // namespace
