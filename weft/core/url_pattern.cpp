/*
 * Compiles a URL pattern text into a UrlPattern and matches URLs against it. compile_url_pattern
 * splits the text into component texts, then compiles the scheme first, because whether it admits
 * special schemes decides the query encode set, how paths are canonicalized and which host kinds
 * are kept. Every other component becomes literal and wildcard pieces, with each literal
 * canonicalized to the form the URL parser gives that component, so matching compares canonical
 * text with canonical text. Matching builds UrlComponents from a parsed Url and requires every
 * component to match, the host through its any, exact or any-subdomain form.
 */
#include "weft/url_pattern.h"

#include <array>
#include <cctype>
#include <functional>
#include <utility>

#include "url_internal.h"
#include "url_pattern_syntax.h"

namespace weft {
namespace {

using Component = UrlPattern::Component;
using Piece = Component::Piece;
using url_detail::EncodeSet;
using url_pattern_detail::parse_component;

bool has_prefix(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

std::string in_quotes(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Each name here is matched against the compiled scheme component to set
// SchemePattern::admits_special; "file" is one of them but has no entry in default_port.
constexpr std::array<std::string_view, 6> kSpecialSchemes{"ftp",   "file", "http",
                                                          "https", "ws",   "wss"};

// The port that a special scheme implies; a pattern naming it means "no port" in a URL.
std::string_view default_port(std::string_view scheme) {
  // "file" has no entry, so for it and for every non-special scheme the result is empty, which
  // never equals the at-least-one-digit text canonical_port returns, so those patterns keep their
  // port component.
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> ports{{
      {"ftp", "21"}, {"http", "80"}, {"https", "443"}, {"ws", "80"}, {"wss", "443"}}};
  for (const auto& [name, port] : ports)
    if (name == scheme) return port;
  return {};
}

// One wildcard piece; matches_pieces accepts any subject for it, the empty one included, which is
// how an omitted part matches anything.
Component wildcard() { return Component(std::vector<Piece>{{true, {}}}); }

// Turns each literal piece of a component into the form the URL parser gives that component.
using Canonicalize = std::function<Result<std::string>(std::string_view literal)>;

// Canonicalizes each literal on its own, without the wildcards around it; wildcard pieces pass
// through unchanged, and the first canonicalization error is returned as is.
Result<std::vector<Piece>> compile_pieces(std::string_view text, const Canonicalize& canonicalize) {
  Result<std::vector<Piece>> pieces = parse_component(text);
  if (!pieces.ok()) return pieces.error();
  for (Piece& piece : *pieces) {
    if (piece.wildcard) continue;
    Result<std::string> canonical = canonicalize(piece.literal);
    if (!canonical.ok()) return canonical.error();
    piece.literal = std::move(canonical).value();
  }
  return pieces;
}

// The URL parser drops tabs and newlines wherever they are.
std::string without_tabs_and_newlines(std::string_view text) {
  std::string out;
  for (const char c : text)
    if (c != '\t' && c != '\n' && c != '\r') out.push_back(c);
  return out;
}

Canonicalize percent_encoded(EncodeSet set) {
  // Tabs and newlines are dropped before encoding, as the URL parser drops them before a URL ever
  // reaches matching.
  return [set](std::string_view literal) -> Result<std::string> {
    return url_detail::percent_encode(without_tabs_and_newlines(literal), set);
  };
}

Result<std::string> canonical_scheme(std::string_view literal) {
  // Lowercases while checking: "Git+SSH" gives "git+ssh", while any character other than an ASCII
  // letter, a digit, "+", "-" or "." fails the whole literal.
  std::string scheme(literal);
  for (char& c : scheme) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (!std::isalnum(u) && c != '+' && c != '-' && c != '.') return make_error("is no scheme");
    c = static_cast<char>(std::tolower(u));
  }
  return scheme;
}

Result<std::string> canonical_port(std::string_view literal) {
  // Digits only, checked against 65535 after each one, so the number can never grow past that;
  // leading zeros vanish in the text form, so "0080" gives "80".
  unsigned long number = 0;
  for (const char c : literal) {
    if (c < '0' || c > '9') return make_error("is no port number");
    number = number * 10 + static_cast<unsigned long>(c - '0');
    if (number > 65535) return make_error("is past the largest port number, 65535");
  }
  return std::to_string(number);
}

// A path is parsed behind a host. Text that does not start with "/" is parsed behind "/-", so
// that its first segment is never a dot segment, and loses that prefix again.
Canonicalize canonical_pathname(bool special) {
  return [special](std::string_view literal) -> Result<std::string> {
    const bool leading_slash = has_prefix(literal, "/");
    std::string text = special ? "https://dummy.invalid" : "dummy://dummy.invalid";
    if (!leading_slash) text += "/-";
    // Encoding first keeps "?", "#" and edge spaces in the path instead of ending or trimming it.
    text += url_detail::percent_encode(without_tabs_and_newlines(literal), EncodeSet::path);
    Result<Url> url = parse_url(text);
    if (!url.ok()) return make_error("is no path: " + url.error().message);
    std::string path = url->pathname();
    if (leading_slash) return path;
    // Drops the two characters "/-"; a path of two characters or fewer yields empty text.
    return path.size() > 2 ? path.substr(2) : std::string();
  };
}

Canonicalize canonical_host(bool special) {
  // The literal is parsed as a host of the kind given by special; every failure from parse_host
  // becomes the same generic error.
  return [special](std::string_view literal) -> Result<std::string> {
    std::optional<std::string> host =
        url_detail::parse_host(without_tabs_and_newlines(literal), special);
    if (!host) return make_error("is no valid host");
    return std::move(*host);
  };
}

// The scheme part, and what it admits: special schemes, other schemes, or both.
struct SchemePattern {
  // The compiled scheme pieces, which become the pattern's protocol component.
  Component component;
  std::optional<std::string> literal;  // the one scheme it names, when it has no wildcard
  // True when at least one of the special scheme names matches the component.
  bool admits_special = false;
  bool admits_other = false;
};

Result<SchemePattern> compile_scheme(std::string_view text) {
  // Scheme literals are checked and lowercased before anything else reads them.
  Result<std::vector<Piece>> pieces = compile_pieces(text, canonical_scheme);
  if (!pieces.ok()) return pieces.error();
  // Empty text yields no pieces, and a scheme may not be empty.
  if (pieces->empty()) return make_error("is empty");
  const Piece& first = pieces->front();
  // parse_component only creates a literal piece when it appends a character, so a literal is
  // never empty and its first character is in range.
  if (!first.wildcard && !std::isalpha(static_cast<unsigned char>(first.literal[0])))
    return make_error("is no scheme");
  SchemePattern scheme;
  // Only a pattern that is a single literal names a scheme; that literal later decides the default
  // port.
  if (pieces->size() == 1 && !pieces->front().wildcard) scheme.literal = pieces->front().literal;
  scheme.component = Component(std::move(*pieces));
  // Examples: "https" admits special only; "git" admits other only; "http*" has no literal,
  // matches http and https, and admits both.
  for (const std::string_view special : kSpecialSchemes)
    scheme.admits_special = scheme.admits_special || scheme.component.matches(special);
  // A wildcard admits some scheme that is not special.
  scheme.admits_other = !scheme.literal || !scheme.admits_special;
  return scheme;
}

// One or more non-empty labels.
bool is_label_run(std::string_view text) {
  // "a.b" passes; "", ".a", "a." and "a..b" fail.
  return !text.empty() && text.front() != '.' && text.back() != '.' &&
         text.find("..") == std::string_view::npos;
}

Result<UrlPattern::Host> compile_host(std::string_view text, const SchemePattern& scheme) {
  using Form = UrlPattern::Host::Form;
  // Host literals are not canonicalized here, because their canonical form depends on whether the
  // URL is special; of_kind does that once for each kind.
  Result<std::vector<Piece>> pieces = parse_component(text);
  if (!pieces.ok()) return pieces.error();
  UrlPattern::Host host;
  // A lone "*" matches every host and needs no canonical text.
  if (pieces->size() == 1 && pieces->front().wildcard) {
    host.form = Form::any;
    return host;
  }
  std::string literal;
  if (pieces->size() == 1) {
    literal = pieces->front().literal;
  } else if (pieces->size() == 2 && pieces->front().wildcard &&
             has_prefix(pieces->back().literal, ".") && pieces->back().literal.size() > 1) {
    // Only "*" followed by a literal that begins with "." and holds more after it is a subdomain
    // pattern: "*.example.com" passes, while "*example.com", "*." and "a*.b" are refused below.
    host.form = Form::any_subdomain;
    literal = pieces->back().literal;
  } else {
    return make_error("has a wildcard that is not its whole leading label, as in *.example.com");
  }
  // The leading "." of a subdomain pattern's host stays through parsing, and goes after it.
  auto of_kind = [&](bool special) -> Result<std::string> {
    Result<std::string> canonical = canonical_host(special)(literal);
    // An exact host is returned as parsed; a subdomain host must still begin with "." after
    // parsing and hold more than that dot, so a parsed ".example.com" is stored as "example.com".
    if (!canonical.ok() || host.form == Form::exact) return canonical;
    if (!has_prefix(*canonical, ".") || canonical->size() == 1) return make_error("is no valid host");
    return canonical->substr(1);
  };
  // A host is computed only for each kind the scheme admits; the other stays absent, so
  // Host::matches rejects URLs of that kind, and a literal that fails for an admitted kind fails
  // the whole pattern.
  for (const bool special : {true, false}) {
    if (!(special ? scheme.admits_special : scheme.admits_other)) continue;
    Result<std::string> canonical = of_kind(special);
    if (!canonical.ok()) return canonical.error();
    (special ? host.special : host.other) = std::move(canonical).value();
  }
  return host;
}

}  // namespace

// Literal pieces must appear in order; a leading or trailing literal is anchored to the start
// or the end. Taking each middle literal at its first occurrence leaves the most room after it.
bool Component::matches_pieces(std::string_view subject) const {
  // No pieces match only empty text. Example: ["a", *, "b", *, "c"] against "axbyc": the prefix
  // leaves "xbyc", the suffix leaves "xby", "b" is found at 1 and "y" remains, so it matches.
  if (pieces_.empty()) return subject.empty();
  std::size_t first = 0, last = pieces_.size();
  if (!pieces_.front().wildcard) {
    if (!has_prefix(subject, pieces_.front().literal)) return false;
    subject.remove_prefix(pieces_.front().literal.size());
    first = 1;
  }
  // A pattern that is a single literal has been used up by the prefix step, so nothing may remain.
  if (first == last) return subject.empty();
  if (!pieces_.back().wildcard) {
    const std::string& tail = pieces_.back().literal;
    // The suffix is taken from what the prefix left, so the two cannot overlap: ["ab", *, "b"]
    // against "ab" leaves "" after the prefix and fails here.
    if (subject.size() < tail.size() || subject.substr(subject.size() - tail.size()) != tail)
      return false;
    subject.remove_suffix(tail.size());
    --last;
  }
  // As parse_component builds them, literals are never adjacent, because consecutive characters
  // join one literal, so every literal reached here sits between wildcards and may start anywhere.
  for (std::size_t i = first; i < last; ++i) {
    if (pieces_[i].wildcard) continue;
    const std::size_t found = subject.find(pieces_[i].literal);
    if (found == std::string_view::npos) return false;
    subject.remove_prefix(found + pieces_[i].literal.size());
  }
  return true;
}

// An absent query or fragment becomes empty text, so matching cannot tell a URL without "?" from
// one that ends in "?".
UrlComponents::UrlComponents(const Url& url)
    : scheme_(url.scheme()),
      username_(url.username()),
      password_(url.password()),
      hostname_(url.hostname()),
      port_(url.port()),
      pathname_(url.pathname()),
      query_(url.query().value_or("")),
      fragment_(url.fragment().value_or("")),
      special_(url.is_special()) {}

bool UrlPattern::Host::matches(const UrlComponents& url) const {
  if (form == Form::any) return true;
  // The URL's own kind picks the canonical host, so a URL of a kind the scheme did not admit finds
  // no host and fails.
  const std::optional<std::string>& host = url.is_special() ? special : other;
  if (!host) return false;
  const std::string_view hostname = url.hostname();
  if (form == Form::exact) return hostname == *host;
  // Example: stored "example.com" (11 characters) and hostname "a.example.com" (13): dot is 13 -
  // 11 - 1 = 1, the rest equals the host and "a" is a label run, so it matches; "example.com"
  // itself is too short, so this form never matches the bare domain.
  if (hostname.size() < host->size() + 2) return false;
  const std::size_t dot = hostname.size() - host->size() - 1;
  return hostname[dot] == '.' && hostname.substr(dot + 1) == *host && is_label_run(hostname.substr(0, dot));
}

bool UrlPattern::matches(const UrlComponents& url) const {
  // Every component must match; the host takes its canonical text from the URL's own special flag,
  // not from the scheme the pattern names.
  return protocol_.matches(url.scheme()) && username_.matches(url.username()) &&
         password_.matches(url.password()) && port_.matches(url.port()) && search_.matches(url.query()) &&
         hash_.matches(url.fragment()) && host_.matches(url) && pathname_.matches(url.pathname());
}

bool UrlPattern::matches(const Url& url) const { return matches(UrlComponents(url)); }

bool UrlPattern::matches(std::string_view url_text) const {
  // Text the URL parser refuses matches no pattern.
  Result<Url> url = parse_url(url_text);
  return url.ok() && matches(*url);
}

Result<UrlPattern> compile_url_pattern(std::string_view text) {
  // Steps run in order: split, scheme, the remaining components, the default port rule, then the
  // host, which needs the scheme's admits flags; every failure is wrapped with the pattern text.
  UrlPattern pattern;
  pattern.text_ = std::string(text);
  auto fail = [&](const std::string& why) {
    return make_error("URL pattern " + in_quotes(pattern.text_) + ": " + why);
  };

  // The split has to know whether a scheme is special to decide whether text after "scheme:"
  // without "//" is a host or a path, so it compiles the protocol text through this callback; the
  // scheme is compiled again below from the split's result.
  Result<url_pattern_detail::ConstructorParts> split = url_pattern_detail::split_constructor_string(
      text, [](std::string_view scheme_text) -> Result<bool> {
        Result<SchemePattern> scheme = compile_scheme(scheme_text);
        if (!scheme.ok())
          return make_error("scheme " + in_quotes(scheme_text) + " " + scheme.error().message);
        return scheme->admits_special;
      });
  if (!split.ok()) return fail(split.error().message);
  const url_pattern_detail::ConstructorParts& parts = *split;
  if (!parts.protocol) return fail("no scheme");
  Result<SchemePattern> scheme = compile_scheme(*parts.protocol);
  if (!scheme.ok()) return fail("scheme " + in_quotes(*parts.protocol) + " " + scheme.error().message);
  // A pattern whose split leaves the host absent or empty is refused: for "data:*" the split goes
  // straight to the path and sets the host empty on the way, and compiling fails with "no host".
  if (!parts.hostname || parts.hostname->empty()) return fail("no host");
  // A wildcard scheme that matches any special scheme counts as special here, which chooses the
  // query encode set and how paths are canonicalized.
  const bool special = scheme->admits_special;

  // A part left out matches anything; so do an empty pathname, search or hash, and the path "/".
  auto unless_empty = [](const std::optional<std::string>& part, std::string_view also_empty = {}) {
    // A part that is absent, empty, or equal to also_empty becomes absent, which the component
    // lambda turns into a wildcard.
    return part && !part->empty() && *part != also_empty ? part : std::nullopt;
  };
  // Only the first component error is kept; later components still compile, and the pattern fails
  // once all of them are done.
  std::optional<Error> error;
  auto component = [&](const std::optional<std::string>& part, std::string_view what,
                       const Canonicalize& canonicalize) {
    // An absent part is a wildcard; a part that fails gives a default Component, which is never
    // used because the stored error stops compilation.
    if (!part) return wildcard();
    Result<std::vector<Piece>> pieces = compile_pieces(*part, canonicalize);
    if (pieces.ok()) return Component(std::move(*pieces));
    if (!error)
      error = make_error(std::string(what) + " " + in_quotes(*part) + " " + pieces.error().message);
    return Component();
  };
  const EncodeSet query_set = special ? EncodeSet::special_query : EncodeSet::query;
  pattern.protocol_ = std::move(scheme->component);
  pattern.username_ = component(parts.username, "username", percent_encoded(EncodeSet::userinfo));
  pattern.password_ = component(parts.password, "password", percent_encoded(EncodeSet::userinfo));
  // The split writes an empty port whenever it found a host but no port, so a pattern without a
  // port compiles to no pieces and matches only an empty port, not any port.
  pattern.port_ = component(parts.port, "port", canonical_port);
  pattern.pathname_ =
      component(unless_empty(parts.pathname, "/"), "pathname", canonical_pathname(special));
  pattern.search_ = component(unless_empty(parts.search), "search", percent_encoded(query_set));
  pattern.hash_ = component(unless_empty(parts.hash), "hash", percent_encoded(EncodeSet::fragment));
  if (error) return fail(error->message);
  // Naming the scheme's default port is naming no port, which is how a URL writes it.
  if (scheme->literal && parts.port) {
    const Result<std::string> port = canonical_port(*parts.port);
    if (port.ok() && *port == default_port(*scheme->literal)) pattern.port_ = Component();
  }

  Result<UrlPattern::Host> host = compile_host(*parts.hostname, *scheme);
  if (!host.ok()) return fail("hostname " + in_quotes(*parts.hostname) + " " + host.error().message);
  pattern.host_ = std::move(host).value();
  return pattern;
}

}  // namespace weft
