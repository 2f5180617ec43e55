// Large answers handed out to a web view's bridge: taken only by that view, only once, a text in
// order and whole.
#include <gtest/gtest.h>

#include <string>

#include "gobject_ptr.h"
#include "gtk_harness.h"
#include "handed_answers_gtk.h"
#include "own_content_scheme_gtk.h"

namespace {

using weft::linux_gtk::GObjectPtr;
using weft::linux_gtk::HandedAnswers;

// Takes ownership of the bytes and releases them after copying them into a string. A null result,
// meaning nothing was taken, reads "(nothing)" so assertions show it.
std::string text_of(GBytes* bytes) {
  if (!bytes) return "(nothing)";
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  std::string text(data ? data : "", size);
  g_bytes_unref(bytes);
  return text;
}

// Each test has two views: the one answers are handed to, and a second that must never get them.
class HandedAnswersTest : public ::testing::Test {
 protected:
  // The views need the display, which the backend opens.
  void SetUp() override {
    ASSERT_TRUE(harness.start());
    view = new_view();
    other_view = new_view();
  }

  // g_object_ref_sink turns the new widget's floating reference into a normal one, which
  // GObjectPtr then holds.
  static GObjectPtr<WebKitWebView> new_view() {
    return GObjectPtr<WebKitWebView>(WEBKIT_WEB_VIEW(g_object_ref_sink(webkit_web_view_new())));
  }

  gtk_test::Harness harness{std::make_unique<test_support::PageAssets>()};
  GObjectPtr<WebKitWebView> view;
  GObjectPtr<WebKitWebView> other_view;
};

TEST_F(HandedAnswersTest, ATextIsTakenInOrderByItsViewAloneAndThenForgotten) {
  // Two full pieces plus 5 bytes gives 3 pieces, the last one 5 bytes long. Letters cycling from a
  // to z make a wrong order or a lost piece show up in the comparison.
  std::string text(2 * HandedAnswers::piece_size + 5, '\0');
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 26);
  const std::string token =
      HandedAnswers::hand_out(view.get(), weft::linux_gtk::bytes_holding(text), HandedAnswers::Way::in_pieces);
  ASSERT_EQ(HandedAnswers::piece_count(text.size()), 3u);

  // The failed take by the other view and the fetch with take do not use up a piece, since all
  // three pieces are still taken below.
  EXPECT_EQ(text_of(HandedAnswers::take_piece(token, other_view.get())), "(nothing)");
  EXPECT_EQ(text_of(HandedAnswers::take(token, view.get())), "(nothing)") << "a text is not fetched";
  std::string taken;
  for (std::size_t i = 0; i < 3; ++i) taken += text_of(HandedAnswers::take_piece(token, view.get()));
  EXPECT_EQ(taken, text);
  // Once the last piece is taken the token is forgotten, so a fourth take gets nothing.
  EXPECT_EQ(text_of(HandedAnswers::take_piece(token, view.get())), "(nothing)");
}

TEST_F(HandedAnswersTest, BytesAreTakenOnceByTheirViewAlone) {
  const std::string token = HandedAnswers::hand_out(view.get(), weft::linux_gtk::bytes_holding(std::string("bytes")),
                                                    HandedAnswers::Way::fetched);
  // A fetched answer refuses the wrong view and take_piece, and stays available for its own view's
  // one take.
  EXPECT_EQ(text_of(HandedAnswers::take(token, other_view.get())), "(nothing)");
  EXPECT_EQ(text_of(HandedAnswers::take_piece(token, view.get())), "(nothing)") << "bytes are not taken in pieces";
  EXPECT_EQ(text_of(HandedAnswers::take(token, view.get())), "bytes");
  EXPECT_EQ(text_of(HandedAnswers::take(token, view.get())), "(nothing)");
  EXPECT_EQ(text_of(HandedAnswers::take("", view.get())), "(nothing)");
}

TEST_F(HandedAnswersTest, NothingIsTakenOnceItsViewIsGone) {
  const std::string token = HandedAnswers::hand_out(view.get(), weft::linux_gtk::bytes_holding(std::string("text")),
                                                    HandedAnswers::Way::in_pieces);
  WebKitWebView* gone = view.get();
  // Resetting the pointer drops the test's reference to the view. The raw pointer passed
  // afterwards must then get nothing.
  view.reset();
  EXPECT_EQ(text_of(HandedAnswers::take_piece(token, gone)), "(nothing)");
}

}  // namespace
