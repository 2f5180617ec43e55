// The user's locale as pages name it: a BCP-47 language tag ("en-US").
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace weft::detail {

// Read when asked; nothing when the system names no locale of a language.
std::optional<std::string> read_user_locale();

// A POSIX locale name ("en_US.UTF-8", "de_DE@euro", "fr") as a tag ("en-US", "de-DE", "fr");
// nothing for "C", "POSIX" and names of any other shape.
std::optional<std::string> locale_tag_from_posix(std::string_view name);

}  // namespace weft::detail
