/*
 * Pins the native menu the app builds: every submenu and item in order, with kind, text, id and
 * accelerator, all enabled. It also pins the About metadata, whose website comes from the
 * deployment settings.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "native_menu.h"
#include "deployment_settings.h"

namespace {

using Kind = weft::MenuItem::Kind;

// One flattened row per menu item, carrying its submenu's text, so a single ordered comparison
// covers the order both within and across submenus.
struct Row {
  std::string submenu;
  Kind kind;
  std::string text;
  std::string id;
  std::optional<std::string> accelerator;
};

TEST(NativeMenu, HasTheFourSubmenusWithTheirItemsInOrder) {
  const std::vector<Row> expected = {
      {"File", Kind::text, "Upload\u2026", "upload", "CmdOrCtrl+U"},
      {"File", Kind::text, "Settings\u2026", "settings", "CmdOrCtrl+,"},
      {"File", Kind::separator, "", "", std::nullopt},
      {"File", Kind::quit, "Quit Tessivar", "", std::nullopt},
      {"Edit", Kind::cut, "", "", std::nullopt},
      {"Edit", Kind::copy, "", "", std::nullopt},
      {"Edit", Kind::paste, "", "", std::nullopt},
      {"Edit", Kind::select_all, "", "", std::nullopt},
      {"View", Kind::text, "Reload", "reload", "CmdOrCtrl+R"},
      {"View", Kind::text, "Force Reload", "force_reload", "CmdOrCtrl+Shift+R"},
      {"Help", Kind::about, "About Tessivar", "", std::nullopt},
      {"Help", Kind::text, "Privacy Policy", "open_privacy", std::nullopt},
      {"Help", Kind::text, "Contact Support", "open_support", std::nullopt},
  };
  // Rows are collected in submenu order, then item order, to match the expected list.
  std::vector<Row> actual;
  const weft::Menu menu = tessivar::build_native_menu();
  for (const weft::Submenu& submenu : menu.submenus) {
    EXPECT_TRUE(submenu.enabled);
    for (const weft::MenuItem& item : submenu.items) {
      EXPECT_TRUE(item.enabled);
      actual.push_back({submenu.text, item.kind, item.text, item.id, item.accelerator});
    }
  }
  // Asserting the size first keeps the indexed loop below inside both vectors.
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // The streamed index tells which row differs when a check fails.
    EXPECT_EQ(actual[i].submenu, expected[i].submenu) << i;
    EXPECT_EQ(actual[i].kind, expected[i].kind) << i;
    EXPECT_EQ(actual[i].text, expected[i].text) << i;
    EXPECT_EQ(actual[i].id, expected[i].id) << i;
    EXPECT_EQ(actual[i].accelerator, expected[i].accelerator) << i;
  }
}

TEST(NativeMenu, AboutShowsNameVersionAndTheWebOrigin) {
  const weft::AboutMetadata about = tessivar::about_metadata();
  const std::string host = tessivar::deployment::web_host;
  EXPECT_EQ(about.name, "Tessivar");
  EXPECT_EQ(about.version, "0.4.0");
  EXPECT_EQ(about.website, "https://" + host);
  EXPECT_EQ(about.website_label, host);
  ASSERT_TRUE(about.copyright);
  EXPECT_NE(about.copyright->find("Kestrelworks"), std::string::npos);
  EXPECT_FALSE(about.short_version || about.authors || about.comments || about.license || about.credits ||
               about.icon);
  const weft::Menu menu = tessivar::build_native_menu();
  // The fourth submenu's first item is the About entry, and it must carry the same metadata.
  EXPECT_EQ(menu.submenus[3].items[0].about->name, "Tessivar");
}

}  // namespace
