// The window's icon on GTK: the RGBA pixels it is given, rows from the top; an icon whose pixels
// do not fill its size leaves the window without one.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "gtk_harness.h"

namespace {

constexpr char window_title[] = "Window icon test";

std::vector<std::uint8_t> pixels_of(GdkPixbuf* pixbuf) {
  std::vector<std::uint8_t> pixels;
  const guint8* data = gdk_pixbuf_read_pixels(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  for (int y = 0; y < gdk_pixbuf_get_height(pixbuf); ++y) {
    const guint8* row = data + static_cast<std::size_t>(y) * stride;
    pixels.insert(pixels.end(), row, row + gdk_pixbuf_get_width(pixbuf) * 4);
  }
  return pixels;
}

TEST(GtkWindowIcon, TheWindowShowsTheIconItIsGiven) {
  // Two by two: red, green on top; blue, transparent below.
  const std::array<std::uint8_t, 16> rgba = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 0, 0, 0, 0};
  struct Case {
    const char* name;
    weft::Icon icon;
    bool shown;
  };
  const Case cases[] = {
      {"full", {2, 2, rgba}, true},
      {"pixels short of the size", {2, 3, rgba}, false},
      {"empty", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gtk_test::Harness harness(std::make_unique<test_support::PageAssets>());
    ASSERT_TRUE(harness.start());
    weft::WindowSettings settings;
    settings.label = "main";
    settings.title = window_title;
    weft::detail::WindowContent content;
    content.url = "about:blank";
    content.icon = c.icon;
    ASSERT_TRUE(harness.backend.create_window(settings, content).ok());
    GtkWindow* window = gtk_test::toplevel_titled(window_title);
    ASSERT_NE(window, nullptr);
    GdkPixbuf* icon = gtk_window_get_icon(window);
    ASSERT_EQ(icon != nullptr, c.shown);
    if (!icon) continue;
    EXPECT_EQ(gdk_pixbuf_get_width(icon), 2);
    EXPECT_EQ(gdk_pixbuf_get_height(icon), 2);
    EXPECT_TRUE(gdk_pixbuf_get_has_alpha(icon));
    EXPECT_EQ(pixels_of(icon), std::vector<std::uint8_t>(rgba.begin(), rgba.end()));
  }
}

}  // namespace
