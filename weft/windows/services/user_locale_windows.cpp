#include "windows_services.h"

namespace weft::windows_services {

// Windows names locales as tags already ("en-US", "sr-Latn-RS"); an alternative sort order is
// added after "_" ("de-DE_phoneb"), which a tag does not carry.
std::optional<std::string> read_user_locale() {
  wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
  const int length = GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH);
  if (length <= 1) return std::nullopt;
  std::wstring_view tag(name, static_cast<std::size_t>(length - 1));
  tag = tag.substr(0, tag.find(L'_'));
  if (tag.empty()) return std::nullopt;
  return narrow(tag);
}

}  // namespace weft::windows_services
