// A compiled URL pattern in the constructor-string form of the URL Pattern standard
// ("https://*.example.com/app/*?*#*"), cut into components as that standard cuts it: each
// component of a URL (scheme, username, password, hostname, port, pathname, search, hash) is
// matched against its own part of the pattern. Within a part `*` matches any run of characters
// and `\` makes the next character literal text; where a character separates parts (":", "@",
// "/", "?", "#"), it separates them escaped too, as the standard reads it. Literal text is
// written as the URL parser writes that component (scheme in lower case, percent-encoding, hosts
// in punycode, dot segments resolved), so it compares with parsed URLs. In the hostname the only
// wildcard is a whole leading label, `*` alone or `*.` before the rest, which stands for one or
// more labels. The rest of the standard's syntax (named groups, regular expressions, groups in
// braces, modifiers) is refused.
//
// A part the pattern leaves out matches anything, and so do a pathname that is empty or "/" and
// a search or hash that is empty: a pattern naming only scheme and host admits every page of
// that host, whatever its credentials. The port is the exception: left out, it means the
// scheme's default port.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "weft/result.h"
#include "weft/url.h"

namespace weft {

// The components of a URL that a pattern reads, each serialised once as the URL object shows
// it (an absent port, query or fragment as the empty text). Kept for an address that is matched
// again and again, such as a page's: matching reads views of it and copies nothing.
class UrlComponents {
 public:
  explicit UrlComponents(const Url& url);

  std::string_view scheme() const { return scheme_; }
  std::string_view username() const { return username_; }
  std::string_view password() const { return password_; }
  std::string_view hostname() const { return hostname_; }
  std::string_view port() const { return port_; }
  std::string_view pathname() const { return pathname_; }
  std::string_view query() const { return query_; }
  std::string_view fragment() const { return fragment_; }
  bool is_special() const { return special_; }

 private:
  std::string scheme_;
  std::string username_;
  std::string password_;
  std::string hostname_;
  std::string port_;
  std::string pathname_;
  std::string query_;
  std::string fragment_;
  bool special_;
};

class UrlPattern {
 public:
  // The text the pattern was compiled from.
  const std::string& text() const { return text_; }

  // Allocates nothing.
  bool matches(const UrlComponents& url) const;
  bool matches(const Url& url) const;
  // Parses `url_text` first; text that is no URL matches nothing.
  bool matches(std::string_view url_text) const;

  // A component pattern: literal runs and `*` wildcards, alternating as written.
  class Component {
   public:
    struct Piece {
      bool wildcard;
      std::string literal;  // empty for a wildcard
    };
    Component() = default;  // matches only the empty text
    explicit Component(std::vector<Piece> pieces)
        : pieces_(std::move(pieces)), anything_(pieces_.size() == 1 && pieces_[0].wildcard) {}
    bool matches(std::string_view subject) const { return anything_ || matches_pieces(subject); }

   private:
    bool matches_pieces(std::string_view subject) const;

    std::vector<Piece> pieces_;
    // Most parts of a pattern are left out and match anything: they are decided without a look.
    bool anything_ = false;
  };

  // The hostname: any host, or one host with or without a leading wildcard label. The host is
  // kept as the URL parser writes it for special schemes (lower case, punycode) and for others
  // (as written), each only when the scheme part admits schemes of that kind.
  struct Host {
    enum class Form { any, exact, any_subdomain } form = Form::exact;
    std::optional<std::string> special;  // for any_subdomain the part after "*."
    std::optional<std::string> other;
    bool matches(const UrlComponents& url) const;
  };

 private:
  friend Result<UrlPattern> compile_url_pattern(std::string_view text);
  UrlPattern() = default;

  std::string text_;
  Component protocol_{};
  Component username_{};
  Component password_{};
  Host host_{};
  Component port_{};
  Component pathname_{};
  Component search_{};
  Component hash_{};
};

// Fails, naming the reason, on text without a scheme or a host, on syntax outside the supported
// subset, on a hostname wildcard other than a leading label, and on literal text that is no
// valid part of a URL (a host, a port number, a scheme).
Result<UrlPattern> compile_url_pattern(std::string_view text);

}  // namespace weft
