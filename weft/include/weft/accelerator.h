// Keyboard shortcuts written as text ("CmdOrCtrl+Shift+R").
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace weft {

struct Accelerator {
  bool control = false;
  bool shift = false;
  bool alt = false;
  bool super = false;
  // One key: an upper-case letter, a digit, a punctuation character (",", "."), or a name such
  // as "F5", "Enter", "Up".
  std::string key;

  bool operator==(const Accelerator&) const = default;
};

// Tokens joined by "+", compared without regard to case, the key last. "CmdOrCtrl" stands for
// the Control key here. Nothing when the text is not a shortcut.
std::optional<Accelerator> parse_accelerator(std::string_view text);

}  // namespace weft
