#include <cstdlib>

#include "linux_services.h"

namespace weft::linux_services {
namespace {

bool all_of_class(std::string_view text, bool (*member)(char)) {
  for (char c : text) {
    if (!member(c)) return false;
  }
  return !text.empty();
}

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

std::string with_case(std::string_view text, bool upper) {
  std::string out(text);
  for (char& c : out) {
    if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace

// language[_territory][.codeset][@modifier]; the code set and the modifier say nothing a tag keeps.
std::optional<std::string> locale_tag_from_posix(std::string_view name) {
  name = name.substr(0, name.find_first_of(".@"));
  const std::size_t separator = name.find('_');
  const std::string_view language = name.substr(0, separator);
  if (language.size() < 2 || language.size() > 3 || !all_of_class(language, is_ascii_letter)) return std::nullopt;
  std::string tag = with_case(language, false);
  if (separator == std::string_view::npos) return tag;
  const std::string_view territory = name.substr(separator + 1);
  const bool letters = territory.size() == 2 && all_of_class(territory, is_ascii_letter);
  const bool digits = territory.size() == 3 && all_of_class(territory, is_ascii_digit);
  if (!letters && !digits) return std::nullopt;
  return tag + "-" + with_case(territory, true);
}

// The first of LC_ALL, LC_MESSAGES and LANG that is set and not empty decides, as it does for
// the program's own messages.
std::optional<std::string> read_user_locale() {
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return locale_tag_from_posix(value);
  }
  return std::nullopt;
}

}  // namespace weft::linux_services
