#include "weft/glob_pattern.h"

#include <algorithm>
#include <cstdint>

namespace weft {
namespace {

struct Decoded {
  char32_t code_point;
  std::size_t length;
};

// One UTF-8 code point at `at`. A byte that starts no valid sequence stands for itself, mapped
// to a value no code point has, so malformed text matches only `?`, `*` or the same bytes.
Decoded decode_at(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  const Decoded stray{0x110000u + lead, 1};
  if (lead < 0x80) return {lead, 1};
  std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (length == 0 || lead > 0xF4 || at + length > text.size()) return stray;
  char32_t code_point = lead & (0x7Fu >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0) != 0x80) return stray;
    code_point = (code_point << 6) | (next & 0x3Fu);
  }
  const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code_point < smallest[length] || code_point > 0x10FFFF ||
      (code_point >= 0xD800 && code_point <= 0xDFFF))
    return stray;
  return {code_point, length};
}

}  // namespace

bool GlobPattern::token_matches(const Token& token, char32_t c) const {
  switch (token.kind) {
    case Token::Kind::literal: return token.literal == c;
    case Token::Kind::any_char: return true;
    case Token::Kind::char_class: {
      bool in_class = false;
      for (const CharRange& range : token.ranges)
        if (range.first <= c && c <= range.last) in_class = true;
      return in_class != token.negated;
    }
    case Token::Kind::any_run: break;
  }
  return false;
}

// Every token but `*` takes exactly one character, so remembering the last `*` and letting it
// take one more character on a mismatch finds a match whenever there is one.
bool GlobPattern::matches(std::string_view subject) const {
  // Text decodes to one token sequence and back, so equal tokens are equal bytes.
  if (literal_only_) return subject == text_;
  constexpr std::size_t none = static_cast<std::size_t>(-1);
  std::size_t token = 0, at = 0;
  std::size_t star_token = none, star_at = 0;
  while (at < subject.size()) {
    if (token < tokens_.size() && tokens_[token].kind == Token::Kind::any_run) {
      star_token = token++;
      star_at = at;
      continue;
    }
    if (token < tokens_.size()) {
      const Decoded c = decode_at(subject, at);
      if (token_matches(tokens_[token], c.code_point)) {
        ++token;
        at += c.length;
        continue;
      }
    }
    if (star_token == none) return false;
    star_at += decode_at(subject, star_at).length;
    at = star_at;
    token = star_token + 1;
  }
  while (token < tokens_.size() && tokens_[token].kind == Token::Kind::any_run) ++token;
  return token == tokens_.size();
}

Result<GlobPattern> compile_glob_pattern(std::string_view text) {
  using Token = GlobPattern::Token;
  GlobPattern pattern;
  pattern.text_ = std::string(text);
  std::size_t at = 0;
  while (at < text.size()) {
    const Decoded c = decode_at(text, at);
    at += c.length;
    if (c.code_point == '*') {
      if (pattern.tokens_.empty() || pattern.tokens_.back().kind != Token::Kind::any_run)
        pattern.tokens_.emplace_back(Token::Kind::any_run);
    } else if (c.code_point == '?') {
      pattern.tokens_.emplace_back(Token::Kind::any_char);
    } else if (c.code_point == '[') {
      Token set(Token::Kind::char_class);
      if (at < text.size() && text[at] == '!') {
        set.negated = true;
        ++at;
      }
      // A `]` right after the opening (and `!`) is a member, not the end.
      bool closed = false;
      bool first = true;
      while (at < text.size()) {
        const Decoded member = decode_at(text, at);
        if (member.code_point == ']' && !first) {
          at += member.length;
          closed = true;
          break;
        }
        first = false;
        at += member.length;
        char32_t last = member.code_point;
        if (at + 1 < text.size() && text[at] == '-' && text[at + 1] != ']') {
          const Decoded end = decode_at(text, at + 1);
          at += 1 + end.length;
          last = end.code_point;
          if (last < member.code_point)
            return make_error("glob pattern \"" + pattern.text_ + "\": reversed range in [...]");
        }
        set.ranges.push_back({member.code_point, last});
      }
      if (!closed) return make_error("glob pattern \"" + pattern.text_ + "\": unclosed [");
      pattern.tokens_.push_back(std::move(set));
    } else {
      Token literal(Token::Kind::literal);
      literal.literal = c.code_point;
      pattern.tokens_.push_back(std::move(literal));
    }
  }
  pattern.literal_only_ = std::all_of(pattern.tokens_.begin(), pattern.tokens_.end(),
                                      [](const Token& token) { return token.kind == Token::Kind::literal; });
  return pattern;
}

}  // namespace weft
