// Reading the text of a URL pattern as the URL Pattern standard reads it: its tokens, the split of
// a constructor string ("https://*.example.com/app/*?q#h") into the texts of its components, and
// the parse of one component's text. The parse keeps to the subset that UrlPattern matches,
// literal text and `*`, and refuses every other piece of syntax by name.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "weft/result.h"
#include "weft/url_pattern.h"

namespace weft::url_pattern_detail {

// The component texts as written, escapes kept; a component the text does not reach is absent.
struct ConstructorParts {
  std::optional<std::string> protocol, username, password, hostname, port, pathname, search, hash;
};

// Tells whether the text of the protocol component matches a special scheme (http, file, ...);
// where the text gives no "//", a special scheme still has a host after it.
using MatchesSpecialScheme = std::function<Result<bool>(std::string_view protocol)>;

// Fails on text without a scheme, a relative pattern that only a base URL could complete.
Result<ConstructorParts> split_constructor_string(
    std::string_view text, const MatchesSpecialScheme& matches_special_scheme);

// The literal runs and wildcards of one component, literals unescaped.
Result<std::vector<UrlPattern::Component::Piece>> parse_component(std::string_view text);

}  // namespace weft::url_pattern_detail
