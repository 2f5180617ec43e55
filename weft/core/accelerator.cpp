/*
 * Parses accelerator text such as "CmdOrCtrl+Shift+S" into an Accelerator. The text is split on
 * '+': every token but the last must name a modifier, and the last must name a key. Modifier and
 * key names are matched case-insensitively against two lookup tables. A single character maps to
 * an upper-case letter, a digit or a listed punctuation mark, and F1 to F24 are recognised by
 * their shape. Any unknown token makes the whole parse fail.
 */
#include "weft/accelerator.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

#include "split_text.h"

namespace weft {
namespace {

// The cast to unsigned char keeps negative char values away from tolower, where they would be
// undefined.
std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

enum class Modifier { control, shift, alt, super };

struct ModifierName {
  std::string_view name;
  Modifier modifier;
};

// "Cmd" and "Super" name the same key on this platform: there is no Command key.
constexpr std::array modifier_names{
    ModifierName{"cmdorctrl", Modifier::control}, ModifierName{"commandorcontrol", Modifier::control},
    ModifierName{"ctrl", Modifier::control},      ModifierName{"control", Modifier::control},
    ModifierName{"shift", Modifier::shift},       ModifierName{"alt", Modifier::alt},
    ModifierName{"option", Modifier::alt},        ModifierName{"altgr", Modifier::alt},
    ModifierName{"super", Modifier::super},       ModifierName{"cmd", Modifier::super},
    ModifierName{"command", Modifier::super},     ModifierName{"meta", Modifier::super},
};

struct KeyName {
  std::string_view name;
  std::string_view key;
};

constexpr std::array named_keys{
    KeyName{"enter", "Enter"},         KeyName{"return", "Enter"},     KeyName{"tab", "Tab"},
    KeyName{"space", "Space"},         KeyName{"backspace", "Backspace"},
    KeyName{"delete", "Delete"},       KeyName{"del", "Delete"},       KeyName{"escape", "Escape"},
    KeyName{"esc", "Escape"},          KeyName{"up", "Up"},            KeyName{"down", "Down"},
    KeyName{"left", "Left"},           KeyName{"right", "Right"},      KeyName{"home", "Home"},
    KeyName{"end", "End"},             KeyName{"pageup", "PageUp"},    KeyName{"pagedown", "PageDown"},
    KeyName{"insert", "Insert"},       KeyName{"plus", "+"},           KeyName{"comma", ","},
    KeyName{"period", "."},            KeyName{"minus", "-"},          KeyName{"equal", "="},
};

constexpr std::string_view punctuation_keys = ",.-=;'/\\[]`";

std::optional<std::string> parse_key(std::string_view token) {
  if (token.size() == 1) {
    const unsigned char c = static_cast<unsigned char>(token[0]);
    // Letters are stored upper-case, so "s" and "S" both give the key "S".
    if (std::isalnum(c)) return std::string(1, static_cast<char>(std::toupper(c)));
    if (punctuation_keys.find(static_cast<char>(c)) != std::string_view::npos) return std::string(token);
    return std::nullopt;
  }
  // Longer names are compared lower-cased, so "ESC" and "esc" both give "Escape".
  const std::string name = lower(token);
  for (const KeyName& entry : named_keys) {
    if (entry.name == name) return std::string(entry.key);
  }
  // Function keys F1 to F24.
  if (name.size() >= 2 && name.size() <= 3 && name[0] == 'f' &&
      std::all_of(name.begin() + 1, name.end(), [](unsigned char c) { return std::isdigit(c); })) {
    // At most two digits follow the 'f', so stoi cannot overflow. "f05" is refused by the
    // leading-zero check, and "f0" and "f25" are refused by the range check.
    const int number = std::stoi(name.substr(1));
    if (number >= 1 && number <= 24 && name[1] != '0') return "F" + std::to_string(number);
  }
  return std::nullopt;
}

}  // namespace

std::optional<Accelerator> parse_accelerator(std::string_view text) {
  const std::vector<std::string_view> tokens = detail::split_on(text, '+');
  Accelerator accelerator;
  // The bound i + 1 < size keeps the last token out of the modifier loop, because that token is
  // the key.
  for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
    const std::string token = lower(tokens[i]);
    const auto found = std::find_if(modifier_names.begin(), modifier_names.end(),
                                    [&](const ModifierName& entry) { return entry.name == token; });
    if (found == modifier_names.end()) return std::nullopt;
    // Aliases share a flag, so "Ctrl+Control+S" just sets control once.
    switch (found->modifier) {
      case Modifier::control: accelerator.control = true; break;
      case Modifier::shift: accelerator.shift = true; break;
      case Modifier::alt: accelerator.alt = true; break;
      case Modifier::super: accelerator.super = true; break;
    }
  }
  // "Shift" on its own fails here, because its only token is taken as the key and "shift" is no
  // key name.
  std::optional<std::string> key = parse_key(tokens.back());
  if (!key) return std::nullopt;
  accelerator.key = std::move(*key);
  return accelerator;
}

}  // namespace weft
