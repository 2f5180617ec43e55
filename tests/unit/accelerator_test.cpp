/*
 * Checks that parse_accelerator turns shortcut texts into an Accelerator or refuses them with
 * nullopt. Modifier names are read in any case, CmdOrCtrl, Ctrl and Control all set control, a
 * letter key comes back upper-cased, and the names Return and Plus come back as Enter and "+".
 */
#include "weft/accelerator.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

struct Case {
  std::string text;
  std::optional<weft::Accelerator> expected;
};

// Expected value for the control shortcuts, with shift set only when asked.
weft::Accelerator ctrl(std::string key, bool shift = false) {
  weft::Accelerator a;
  a.control = true;
  a.shift = shift;
  a.key = std::move(key);
  return a;
}

TEST(Accelerator, ParsesTheShortcutTexts) {
  weft::Accelerator f5;
  f5.key = "F5";
  weft::Accelerator alt_enter;
  alt_enter.alt = true;
  alt_enter.key = "Enter";
  // The refused texts cover an empty text, a missing key, a lone modifier, an unknown modifier, a
  // key of two letters, F0 and F25, a doubled separator, a non-ASCII key and an embedded NUL byte.
  const Case cases[] = {
      {"CmdOrCtrl+U", ctrl("U")},
      {"CmdOrCtrl+,", ctrl(",")},
      {"CmdOrCtrl+R", ctrl("R")},
      {"CmdOrCtrl+Shift+R", ctrl("R", true)},
      {"cmdorctrl+shift+r", ctrl("R", true)},
      {"CTRL+u", ctrl("U")},
      {"Control+Shift+R", ctrl("R", true)},
      {"F5", f5},
      {"alt+return", alt_enter},
      {"CmdOrCtrl+Plus", ctrl("+")},
      {"", std::nullopt},
      {"CmdOrCtrl+", std::nullopt},
      {"+", std::nullopt},
      {"CmdOrCtrl+Shift", std::nullopt},
      {"Hyper+U", std::nullopt},
      {"CmdOrCtrl+UU", std::nullopt},
      {"CmdOrCtrl+F0", std::nullopt},
      {"CmdOrCtrl+F25", std::nullopt},
      {"CmdOrCtrl++U", std::nullopt},
      {"CmdOrCtrl+\xC3\xA9", std::nullopt},
      {std::string("Ctrl+\0", 6), std::nullopt},
  };
  for (const Case& c : cases) {
    // The text is streamed on failure so each case can be told apart.
    EXPECT_EQ(weft::parse_accelerator(c.text), c.expected) << "text: " << c.text;
  }
}

}  // namespace
