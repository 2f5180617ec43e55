// A compiled URL pattern in the constructor-string form ("https://*.example.com/app/*?*#*"):
// each component of a URL (scheme, username, password, hostname, port, pathname, search, hash)
// is matched against its own part of the pattern. Within a component `*` matches any run of
// characters and `\` escapes the next one; in the hostname the only wildcard is a whole
// leading label, `*` alone or `*.` before the rest, which stands for one or more labels.
//
// A pattern's pathname that is missing, empty or "/" and a search or hash that is missing or
// empty become `*`, so a pattern naming only scheme and host admits every page of that host.
// Username, password and port match only what the pattern says: given none, only a URL
// without credentials on the scheme's default port matches.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "weft/result.h"
#include "weft/url.h"

namespace weft {

class UrlPattern {
 public:
  // The text the pattern was compiled from.
  const std::string& text() const { return text_; }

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
    explicit Component(std::vector<Piece> pieces) : pieces_(std::move(pieces)) {}
    bool matches(std::string_view subject) const;
    bool is_wildcard_only() const { return pieces_.size() == 1 && pieces_[0].wildcard; }

   private:
    std::vector<Piece> pieces_;
  };

 private:
  friend Result<UrlPattern> compile_url_pattern(std::string_view text);
  UrlPattern() = default;
  bool hostname_matches(std::string_view hostname) const;

  std::string text_;
  Component protocol_{};
  Component username_{};
  Component password_{};
  // The hostname: any host, or a canonical host with or without a leading wildcard label.
  enum class HostForm { any, exact, any_subdomain } host_form_ = HostForm::exact;
  std::string host_;  // canonical (lower case, punycode); for any_subdomain the part after "*."
  Component port_{};
  Component pathname_{};
  Component search_{};
  Component hash_{};
};

// Fails when the text has no "scheme://", a hostname with a wildcard other than a leading
// label, or a host that does not parse as a URL host.
Result<UrlPattern> compile_url_pattern(std::string_view text);

}  // namespace weft
