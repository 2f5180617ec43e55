// Cutting a text at a separator character.
#pragma once

#include <string_view>
#include <vector>

namespace weft::detail {

// Every piece between separators, empty ones included: n separators give n + 1 pieces, so ""
// gives one empty piece. The pieces view `text`.
inline std::vector<std::string_view> split_on(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  for (;;) {
    const std::size_t found = text.find(separator, start);
    if (found == std::string_view::npos) {
      pieces.push_back(text.substr(start));
      return pieces;
    }
    pieces.push_back(text.substr(start, found - start));
    start = found + 1;
  }
}

}  // namespace weft::detail
