// A window's facts on GTK against what the X server says of it (xwininfo), the monitors against
// the Xvfb screen, the cursor after xdotool moved it, and a page menu popped up and clicked.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>

#include "gtk_harness.h"

namespace {

// Reads the command's standard output in 4096-byte chunks until fread returns 0, so output of any
// length is collected. The result is empty if popen fails.
std::string output_of(const std::string& command) {
  std::string text;
  FILE* out = popen(command.c_str(), "r");
  if (!out) return text;
  char buffer[4096];
  while (std::size_t read = fread(buffer, 1, sizeof buffer, out)) text.append(buffer, read);
  pclose(out);
  return text;
}

// Returns the first integer after "name:", for example "Width: 800" gives 800 and "X: -5" gives
// -5. It returns -1 when no such field is found.
int field(const std::string& text, const std::string& name) {
  std::smatch match;
  if (!std::regex_search(text, match, std::regex(name + ":\\s*(-?\\d+)"))) return -1;
  return std::stoi(match[1]);
}

}  // namespace

// From GDK's X11 header, whose macros (None, Status, Bool) would clash with the tests' names.
extern "C" unsigned long gdk_x11_window_get_xid(GdkWindow* window);

namespace {

// Maps the widget's GDK window to the X window id that xwininfo -id expects. The widget must be
// realized, or there is no GDK window.
unsigned long x_window_of(GtkWindow* window) { return gdk_x11_window_get_xid(gtk_widget_get_window(GTK_WIDGET(window))); }

TEST(GtkWindowFacts, MatchWhatTheXServerSays) {
  gtk_test::Harness harness(std::make_unique<test_support::PageAssets>());
  ASSERT_TRUE(harness.start());
  ASSERT_TRUE(harness.open("index.html").ok());
  GtkWindow* window = gtk_test::toplevel_titled("main");
  ASSERT_NE(window, nullptr);
  // Waits until the window is mapped, then runs the loop another 300 ms so later size and position
  // changes arrive before the facts are read.
  ASSERT_TRUE(harness.run_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(window)); }));
  harness.run_for(std::chrono::milliseconds(300));

  weft::Result<weft::detail::WindowFacts> facts = harness.backend.window_facts("main");
  ASSERT_TRUE(facts.ok()) << facts.error().message;
  // The inner size and position are checked against xwininfo's Width, Height and absolute
  // upper-left corner, which are in root-window coordinates.
  const std::string info = output_of("xwininfo -id " + std::to_string(x_window_of(window)));
  EXPECT_EQ(static_cast<int>(facts->inner.size.width), field(info, "Width")) << info;
  EXPECT_EQ(static_cast<int>(facts->inner.size.height), field(info, "Height")) << info;
  EXPECT_EQ(facts->inner.position.x, field(info, "Absolute upper-left X")) << info;
  EXPECT_EQ(facts->inner.position.y, field(info, "Absolute upper-left Y")) << info;
  EXPECT_EQ(facts->title, "main");
  EXPECT_TRUE(facts->visible);
  EXPECT_TRUE(facts->resizable);
  EXPECT_FALSE(facts->fullscreen);
  EXPECT_EQ(facts->scale_factor, 1.0);

  // with-display's Xvfb screen is the one monitor.
  const std::vector<weft::detail::MonitorFacts> monitors = harness.backend.monitors();
  // The root window's size stands for the single monitor's area.
  ASSERT_EQ(monitors.size(), 1u);
  const std::string root = output_of("xwininfo -root");
  EXPECT_EQ(static_cast<int>(monitors[0].area.size.width), field(root, "Width"));
  EXPECT_EQ(static_cast<int>(monitors[0].area.size.height), field(root, "Height"));
  EXPECT_TRUE(monitors[0].primary);

  // xdotool moves the pointer in root coordinates. The loop then runs 100 ms before the backend is
  // asked for the position.
  ASSERT_EQ(std::system("xdotool mousemove 123 45"), 0);
  harness.run_for(std::chrono::milliseconds(100));
  weft::Result<weft::detail::PhysicalPoint> cursor = harness.backend.cursor_position();
  ASSERT_TRUE(cursor.ok());
  EXPECT_EQ(*cursor, (weft::detail::PhysicalPoint{123, 45}));

  // An unknown label is reported as an error, not as empty facts.
  EXPECT_FALSE(harness.backend.window_facts("nowhere").ok());
}

TEST(GtkWindowFacts, APoppedUpMenusItemIsReportedWhenClicked) {
  gtk_test::Harness harness(std::make_unique<test_support::PageAssets>());
  ASSERT_TRUE(harness.start());
  ASSERT_TRUE(harness.open("index.html").ok());
  GtkWindow* window = gtk_test::toplevel_titled("main");
  ASSERT_TRUE(harness.run_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(window)); }));
  harness.run_for(std::chrono::milliseconds(300));

  weft::MenuItem item;
  item.id = "weft-page-menu:1";
  item.text = "Popped item";
  // The menu shows up as a top-level window of popup type, which the loop below looks for once it
  // is mapped.
  ASSERT_TRUE(harness.backend.popup_menu("main", {item}, weft::detail::PhysicalPoint{40, 40}).ok());
  GtkWidget* shown = nullptr;
  // Every top-level window is scanned, so if several popups are mapped, the last one in the list
  // is taken.
  ASSERT_TRUE(harness.run_until([&] {
    GList* list = gtk_window_list_toplevels();
    for (GList* entry = list; entry; entry = entry->next) {
      if (gtk_window_get_window_type(GTK_WINDOW(entry->data)) == GTK_WINDOW_POPUP &&
          gtk_widget_get_mapped(GTK_WIDGET(entry->data))) {
        shown = GTK_WIDGET(entry->data);
      }
    }
    g_list_free(list);
    return shown != nullptr;
  }));
  harness.run_for(std::chrono::milliseconds(300));
  // The first item sits at the menu's top left; a click a little inside it chooses it.
  int x = 0;
  int y = 0;
  gdk_window_get_origin(gtk_widget_get_window(shown), &x, &y);
  // Offsets 15 and 12 from the popup's root origin land inside the first item. The 0.2 s pause
  // between the move and the click lets the menu see the pointer before the press.
  const std::string click =
      "xdotool mousemove " + std::to_string(x + 15) + " " + std::to_string(y + 12) + " sleep 0.2 click 1";
  ASSERT_EQ(std::system(click.c_str()), 0);
  // The chosen item reaches menu_items with its id exactly as it was given.
  ASSERT_TRUE(harness.run_until([&] { return !harness.menu_items.empty(); }));
  EXPECT_EQ(harness.menu_items[0], "weft-page-menu:1");
}

}  // namespace
