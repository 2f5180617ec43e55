// A compiled glob pattern over labels (window and web-view labels): `*` matches any run of
// characters, `?` exactly one, `[...]` one of a set (`[!...]` one outside it, `a-z` a range).
// Characters are UTF-8 code points; there is no path separator, so `*` also matches "/".
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "weft/result.h"

namespace weft {

class GlobPattern {
 public:
  // The text the pattern was compiled from.
  const std::string& text() const { return text_; }
  bool matches(std::string_view subject) const;

 private:
  friend Result<GlobPattern> compile_glob_pattern(std::string_view text);

  struct CharRange {
    char32_t first;
    char32_t last;
  };
  struct Token {
    enum class Kind { literal, any_char, any_run, char_class };
    explicit Token(Kind k) : kind(k) {}
    Kind kind;
    char32_t literal = 0;
    bool negated = false;             // char_class only
    std::vector<CharRange> ranges;    // char_class only
  };

  bool token_matches(const Token& token, char32_t c) const;

  std::string text_;
  std::vector<Token> tokens_;
  // Without a wildcard or a set a pattern matches its own text alone (the common case: a label).
  bool literal_only_ = false;
};

// Fails on an unclosed `[` or a reversed range (`[z-a]`). A `]` right after `[` or `[!` is a
// member of the set.
Result<GlobPattern> compile_glob_pattern(std::string_view text);

}  // namespace weft
