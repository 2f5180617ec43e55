/*
 * Reads URL pattern text as code-point tokens and builds two results from them.
 * split_constructor_string reads a whole pattern leniently and runs a state machine over its
 * tokens, cutting it into the texts of its components; parse_component reads one component
 * strictly into literal and wildcard pieces and refuses every other piece of syntax with an error
 * that names it. The parser's states move forward from scheme through authority to hash, with
 * rewinds; change_state stores the text from component_start_ up to the current token into the
 * part of the state being left. Token indexes are code-point offsets into the decoded input, which
 * component_text converts back to UTF-8.
 */
#include "url_pattern_syntax.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <utility>

#include "url_internal.h"

namespace weft::url_pattern_detail {
namespace {

using Piece = UrlPattern::Component::Piece;

// Token kinds of the pattern syntax; parse_component accepts only characters, escaped characters,
// asterisks and the end, while the splitter passes over most of the others without splitting on
// them.
enum class TokenType {
  open,               // {
  close,              // }
  regexp,             // (
  name,               // :name
  character,
  escaped_character,  // \x, its value the x
  modifier,           // ? or +
  asterisk,
  invalid_character,  // kept by lenient reading where strict reading fails
  end,
};

// value holds the token's code points without the syntax around them, e.g. a name without its ":".
struct Token {
  TokenType type;
  std::size_t index;  // where the token starts, in code points
  std::u32string value;
};

// Strict reading is for one component's text; lenient reading is for splitting a whole pattern.
enum class Policy { strict, lenient };

// Re-encodes code points as UTF-8, for component texts and error messages.
std::string utf8(std::u32string_view code_points) {
  std::string out;
  for (const char32_t c : code_points) url_detail::append_utf8(out, c);
  return out;
}

// The code points of a JavaScript identifier.
bool is_name_code_point(char32_t c, bool first) {
  // "$" and "_" may appear anywhere in a name; ZWNJ and ZWJ may only follow its first code point;
  // everything else goes by ICU's ID_Start and ID_Continue properties.
  if (c == '$' || c == '_') return true;
  if (!first && (c == 0x200C || c == 0x200D)) return true;
  return u_hasBinaryProperty(static_cast<UChar32>(c), first ? UCHAR_ID_START : UCHAR_ID_CONTINUE);
}

// A "(" opens a regular expression group. Every such group is refused, so its token is the "("
// alone: where the group would end changes no pattern that is accepted.
Result<std::vector<Token>> tokenize(const std::u32string& input, Policy policy) {
  // Each pass of the loop adds exactly one token or fails, and the end token always comes last,
  // which both callers rely on.
  std::vector<Token> tokens;
  std::size_t at = 0;
  // A token starts where at stands; add then moves at to next, the first code point after the
  // token.
  auto add = [&](TokenType type, std::size_t next, std::u32string value) {
    tokens.push_back({type, at, std::move(value)});
    at = next;
  };
  while (at < input.size()) {
    const char32_t c = input[at];
    std::optional<std::string> problem;
    if (c == '*') {
      add(TokenType::asterisk, at + 1, U"*");
    } else if (c == '?' || c == '+') {
      add(TokenType::modifier, at + 1, input.substr(at, 1));
    } else if (c == '\\') {
      // A backslash needs a code point after it; the token then covers both and keeps only the
      // second.
      if (at + 1 == input.size()) {
        problem = "ends with a lone \\";
      } else {
        add(TokenType::escaped_character, at + 2, input.substr(at + 1, 1));
      }
    } else if (c == '{') {
      add(TokenType::open, at + 1, U"{");
    } else if (c == '}') {
      add(TokenType::close, at + 1, U"}");
    } else if (c == ':') {
      // Reads the longest identifier after ":": ":id/" gives a name token "id" and reading
      // continues at "/".
      std::size_t end = at + 1;
      while (end < input.size() && is_name_code_point(input[end], end == at + 1)) ++end;
      if (end == at + 1) {
        problem = "has a \":\" that starts no group name; write \\: for a colon";
      } else {
        add(TokenType::name, end, input.substr(at + 1, end - at - 1));
      }
    } else if (c == '(') {
      add(TokenType::regexp, at + 1, U"(");
    } else {
      add(TokenType::character, at + 1, input.substr(at, 1));
    }
    if (problem) {
      if (policy == Policy::strict) return make_error(*problem);
      add(TokenType::invalid_character, at + 1, input.substr(at, 1));
    }
  }
  // The end token sits at the input's length and holds no value.
  add(TokenType::end, at, {});
  return tokens;
}

// In the order a constructor string gives them.
enum class State {
  // The parser compares states by this order, and kPartOfState is indexed by each state's number,
  // so both depend on it.
  init, protocol, authority, username, password, hostname, port, pathname, search, hash, done
};

// Walks the tokens with rewinds, keeping the state, the token where the current component starts
// and the parts found so far; each token outside braces goes to step, which may move to a new
// state.
class ConstructorStringParser {
 public:
  ConstructorStringParser(std::u32string input, std::vector<Token> tokens,
                          const MatchesSpecialScheme& matches_special_scheme)
      : input_(std::move(input)),
        tokens_(std::move(tokens)),
        matches_special_scheme_(matches_special_scheme) {}

  Result<ConstructorParts> parse() {
    while (index_ < tokens_.size()) {
      // Reset for each token; change_state and rewind_to set it to zero because they place index_
      // themselves.
      increment_ = 1;
      const TokenType type = tokens_[index_].type;
      if (type == TokenType::end) {
        if (state_ == State::init) return make_error("no scheme; a pattern starts with \"scheme:\"");
        if (state_ == State::authority) {
          rewind_to(State::hostname);
          continue;
        }
        // A skip of zero stores the last component before leaving.
        change_state(State::done, 0);
        break;
      }
      // Nothing inside braces separates components.
      if (type == TokenType::open) {
        // An open brace, and every token up to its close, is passed over without step; the close
        // itself is stepped once the depth drops.
        ++group_depth_;
        ++index_;
        continue;
      }
      if (group_depth_ > 0) {
        if (type != TokenType::close) {
          ++index_;
          continue;
        }
        --group_depth_;
      }
      if (Status stepped = step(); !stepped.ok()) return stepped.error();
      index_ += increment_;
    }
    // With a host present and no port written, the port becomes empty rather than absent, so
    // compilation does not turn it into a wildcard.
    if (parts_.hostname && !parts_.port) parts_.port = "";
    return parts_;
  }

 private:
  const Token& token_at(std::size_t index) const {
    // Clamps to the end token, so lookahead past the input, such as index_ + 2, reads the end
    // token; tokens_ is never empty because tokenize always adds one.
    return tokens_[std::min(index, tokens_.size() - 1)];
  }

  // A character that separates components: written plainly or escaped, never as pattern syntax.
  bool is_plain(std::size_t index, char32_t value) const {
    const Token& token = token_at(index);
    return token.value == std::u32string(1, value) &&
           (token.type == TokenType::character || token.type == TokenType::escaped_character ||
            token.type == TokenType::invalid_character);
  }
  bool is_plain_here(char32_t value) const { return is_plain(index_, value); }

  // A "?" right after a group or a wildcard is that group's modifier, not the start of the query.
  bool is_search_prefix() const {
    // Example: in "/a?b" the "?" follows a character and starts the query; in "/a*?b" it follows
    // an asterisk and stays with it.
    if (is_plain_here('?')) return true;
    if (tokens_[index_].value != U"?") return false;
    if (index_ == 0) return true;
    const TokenType previous = tokens_[index_ - 1].type;
    return previous != TokenType::name && previous != TokenType::regexp &&
           previous != TokenType::close && previous != TokenType::asterisk;
  }

  std::string component_text() const {
    // Runs from the start of the token at component_start_ to the start of the current token,
    // converted from code-point offsets back to UTF-8.
    const std::size_t start = token_at(component_start_).index;
    return utf8(std::u32string_view(input_).substr(start, tokens_[index_].index - start));
  }

  // Where each state's component goes; the states between components hold none.
  static constexpr std::optional<std::string> ConstructorParts::*kPartOfState[] = {
      nullptr,                     &ConstructorParts::protocol, nullptr,
      &ConstructorParts::username, &ConstructorParts::password, &ConstructorParts::hostname,
      &ConstructorParts::port,     &ConstructorParts::pathname, &ConstructorParts::search,
      &ConstructorParts::hash,     nullptr,
  };

  void rewind_to(State state) {
    // Rescans the same tokens from the component's start under a new state; an increment_ of zero
    // keeps parse from moving past the rewound index.
    index_ = component_start_;
    increment_ = 0;
    state_ = state;
  }

  // Closes the current component and starts the next after `skip` tokens of separator. Passing
  // over the host, the path or the query on the way sets them empty, as written.
  void change_state(State next, std::size_t skip) {
    // Stores the text of the component being left, when that state has one.
    if (const auto part = kPartOfState[static_cast<int>(state_)]) parts_.*part = component_text();
    if (state_ != State::init && next != State::done) {
      if (state_ <= State::password && next >= State::port && !parts_.hostname) parts_.hostname = "";
      if (state_ <= State::port && next >= State::search && !parts_.pathname)
        parts_.pathname = special_ ? "/" : "";
      if (state_ <= State::pathname && next == State::hash && !parts_.search) parts_.search = "";
    }
    state_ = next;
    index_ += skip;
    component_start_ = index_;
    increment_ = 0;
  }

  Status step() {
    switch (state_) {
      case State::init:
        if (is_plain_here(':')) rewind_to(State::protocol);
        break;
      case State::protocol:
        if (is_plain_here(':')) {
          // Asks the caller whether this scheme takes a host even without "//"; an error from it
          // stops the split.
          Result<bool> special = matches_special_scheme_(component_text());
          if (!special.ok()) return special.error();
          special_ = *special;
          if (is_plain(index_ + 1, '/') && is_plain(index_ + 2, '/')) {
            change_state(State::authority, 3);
          } else {
            change_state(special_ ? State::authority : State::pathname, 1);
          }
        }
        break;
      case State::authority:
        // The authority state only looks ahead: at "@" the userinfo is rescanned from its start,
        // and at a host terminator the same text is rescanned as the host.
        if (is_plain_here('@')) {
          rewind_to(State::username);
        } else if (is_plain_here('/') || is_search_prefix() || is_plain_here('#')) {
          rewind_to(State::hostname);
        }
        break;
      case State::username:
        if (is_plain_here(':')) {
          change_state(State::password, 1);
        } else if (is_plain_here('@')) {
          change_state(State::hostname, 1);
        }
        break;
      case State::password:
        if (is_plain_here('@')) change_state(State::hostname, 1);
        break;
      case State::hostname:
        // Brackets enclose an IPv6 address, so a ":" inside them is not the port separator:
        // "[::1]:8080" gives the port "8080".
        if (is_plain_here('[')) {
          ++bracket_depth_;
        } else if (is_plain_here(']')) {
          --bracket_depth_;
        } else if (is_plain_here(':') && bracket_depth_ == 0) {
          change_state(State::port, 1);
        } else {
          end_of_authority();
        }
        break;
      case State::port:
        end_of_authority();
        break;
      case State::pathname:
        if (is_search_prefix()) {
          change_state(State::search, 1);
        } else if (is_plain_here('#')) {
          change_state(State::hash, 1);
        }
        break;
      case State::search:
        if (is_plain_here('#')) change_state(State::hash, 1);
        break;
      case State::hash:
      case State::done:
        break;
    }
    return {};
  }

  void end_of_authority() {
    // The "/" is kept as the first character of the path, so it is not skipped; "?" and "#" are.
    if (is_plain_here('/')) {
      change_state(State::pathname, 0);
    } else if (is_search_prefix()) {
      change_state(State::search, 1);
    } else if (is_plain_here('#')) {
      change_state(State::hash, 1);
    }
  }

  std::u32string input_;
  std::vector<Token> tokens_;
  const MatchesSpecialScheme& matches_special_scheme_;
  ConstructorParts parts_;
  State state_ = State::init;
  std::size_t index_ = 0;
  std::size_t increment_ = 1;
  std::size_t component_start_ = 0;
  int group_depth_ = 0;
  int bracket_depth_ = 0;
  bool special_ = false;
};

}  // namespace

Result<ConstructorParts> split_constructor_string(
    std::string_view text, const MatchesSpecialScheme& matches_special_scheme) {
  std::u32string input = url_detail::decode_utf8(text);
  Result<std::vector<Token>> tokens = tokenize(input, Policy::lenient);
  if (!tokens.ok()) return tokens.error();
  return ConstructorStringParser(std::move(input), std::move(tokens).value(),
                                 matches_special_scheme)
      .parse();
}

Result<std::vector<Piece>> parse_component(std::string_view text) {
  // Strict reading refuses a lone trailing backslash and a ":" that starts no name.
  Result<std::vector<Token>> read = tokenize(url_detail::decode_utf8(text), Policy::strict);
  if (!read.ok()) return read.error();
  const std::vector<Token>& tokens = *read;
  std::vector<Piece> pieces;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const Token& token = tokens[i];
    const std::string value = utf8(token.value);
    switch (token.type) {
      case TokenType::character:
      case TokenType::escaped_character:
        // Consecutive characters join one literal, escapes already removed: "a\*b" gives the
        // single literal "a*b".
        if (pieces.empty() || pieces.back().wildcard) pieces.push_back({false, {}});
        pieces.back().literal += value;
        break;
      // tokens[i + 1] is always in range because the end token follows every asterisk; "*?", "*+"
      // and "**" are refused.
      case TokenType::asterisk:
        // The end token always follows.
        if (const Token& next = tokens[i + 1];
            next.type == TokenType::modifier || next.type == TokenType::asterisk)
          return make_error("has * with the modifier " + utf8(next.value) +
                            ", which is not supported");
        pieces.push_back({true, {}});
        break;
      case TokenType::name:
        return make_error("has the named group :" + value +
                          ", which is not supported; write \\: for a colon");
      case TokenType::regexp:
        return make_error(
            "has a regular expression group, which is not supported; write \\( for a parenthesis");
      case TokenType::open:
      case TokenType::close:
        return make_error("has a group in braces, which is not supported; write \\" + value +
                          " for a brace");
      case TokenType::modifier:
        return make_error("has the modifier " + value + ", which is not supported; write \\" + value +
                          " for the character");
      case TokenType::invalid_character:  // strict reading gives none
      case TokenType::end:
        break;
    }
  }
  // Empty text gives an empty list, which compile_scheme refuses and which otherwise matches only
  // empty text.
  return pieces;
}

}  // namespace weft::url_pattern_detail
