/*
 * Checks the about dialog's title and text: set fields one per line, the website's label before
 * its address, then a blank line and the notice, with unset fields left out.
 */
#include "weft/menu.h"

#include <gtest/gtest.h>

TEST(AboutDialog, ListsThePresentFieldsThenTheNotice) {
  weft::AboutMetadata about;
  about.name = "Tessivar";
  about.version = "0.4.0";
  about.website = "https://example.test";
  about.website_label = "example.test";
  about.copyright = "Made by somebody";
  EXPECT_EQ(weft::about_dialog_title(about), "About Tessivar");
  EXPECT_EQ(weft::about_dialog_text(about),
            "Name: Tessivar\nVersion: 0.4.0\nWebsite: example.test https://example.test\n\nMade by somebody");

  weft::AboutMetadata bare;
  bare.name = "X";
  EXPECT_EQ(weft::about_dialog_text(bare), "Name: X");
}
