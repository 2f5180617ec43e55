// "plugin:dialog|message": the dialog the page asks for, and the button the user chose.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "facility_fixture.h"
#include "weft/dialog.h"
#include "weft/facilities.h"

namespace {

using weft::Json;
using weft::MessageDialog;
using weft::testing::DialogAnswer;

// Each case pairs the page's arguments with the dialog the backend must record. A fresh app per
// case means dialogs()[0] always belongs to the current case. When title is missing or null, the
// default title "Sample" is expected, and kind defaults to info.
TEST(DialogFacilityTest, ShowsTheDialogThePageDescribes) {
  const struct {
    Json args;
    MessageDialog shown;
  } cases[] = {
      {{{"message", "Saved"}}, {"Sample", "Saved", MessageDialog::Kind::info, std::nullopt, std::nullopt}},
      {{{"message", "Delete?"}, {"title", "Photos"}, {"kind", "warning"}, {"okButtonLabel", "Delete"}, {"cancelButtonLabel", "Keep"}},
       {"Photos", "Delete?", MessageDialog::Kind::warning, "Delete", "Keep"}},
      {{{"message", "Failed"}, {"kind", "error"}, {"title", nullptr}}, {"Sample", "Failed", MessageDialog::Kind::error, std::nullopt, std::nullopt}},
      {{{"message", "Go?"}, {"cancelButtonLabel", "Cancel"}}, {"Sample", "Go?", MessageDialog::Kind::info, "OK", "Cancel"}},
  };
  // The last case shows how labels default. With neither label given, both stay unset. Giving only
  // cancelButtonLabel fills the ok label with "OK".
  for (const auto& c : cases) {
    shell_test::Running app = facility_test::run_with({weft::facilities::dialog()});
    // One queued answer is enough, because each case makes exactly one call.
    app.backend.answer_dialogs({DialogAnswer::first_button});
    ASSERT_TRUE(app.call("plugin:dialog|message", c.args).ok()) << c.args.dump();
    ASSERT_EQ(app.backend.dialogs().size(), 1u);
    const MessageDialog& shown = app.backend.dialogs()[0];
    EXPECT_EQ(shown.title, c.shown.title);
    EXPECT_EQ(shown.message, c.shown.message);
    EXPECT_EQ(shown.kind, c.shown.kind) << c.args.dump();
    EXPECT_EQ(shown.ok_label, c.shown.ok_label) << c.args.dump();
    EXPECT_EQ(shown.cancel_label, c.shown.cancel_label) << c.args.dump();
  }
}

// Answers are queued and used one per call, in order. Only first_button yields true. The second
// button and a closed dialog both yield false, so the page can't tell cancel from dismiss.
TEST(DialogFacilityTest, AnswersTrueOnlyForTheAcceptingButton) {
  shell_test::Running app = facility_test::run_with({weft::facilities::dialog()});
  app.backend.answer_dialogs({DialogAnswer::first_button, DialogAnswer::second_button, DialogAnswer::closed});
  const Json confirm = {{"message", "Sure?"}, {"okButtonLabel", "OK"}, {"cancelButtonLabel", "Cancel"}};
  EXPECT_EQ(app.call("plugin:dialog|message", confirm).value(), true);
  EXPECT_EQ(app.call("plugin:dialog|message", confirm).value(), false);
  EXPECT_EQ(app.call("plugin:dialog|message", confirm).value(), false);
}

// Every malformed argument set must be refused before the backend is asked. That is why dialogs()
// is still empty after all five calls.
TEST(DialogFacilityTest, RefusesArgumentsItCannotShowAndShowsNothing) {
  shell_test::Running app = facility_test::run_with({weft::facilities::dialog()});
  const Json refused[] = {
      Json::object(),
      {{"message", 3}},
      {{"message", "x"}, {"kind", "question"}},
      {{"message", "x"}, {"title", 1}},
      {{"message", "x"}, {"okButtonLabel", true}},
  };
  for (const Json& args : refused) EXPECT_FALSE(app.call("plugin:dialog|message", args).ok()) << args.dump();
  EXPECT_TRUE(app.backend.dialogs().empty());
  // The unknown kind is repeated to pin the exact error text, which names the argument, the
  // command and the three allowed kinds.
  weft::Result<Json> kind = app.call("plugin:dialog|message", {{"message", "x"}, {"kind", "question"}});
  EXPECT_EQ(kind.error().message,
            "invalid args `kind` for command `message`: expected \"info\", \"warning\" or \"error\"");
}

}  // namespace
