// A URL as the WHATWG URL Standard defines it: parsing (with or without a base) and the
// serialisation of the whole URL and of each of its parts, as a browser's URL object shows them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "weft/result.h"

namespace weft {

class Url {
 public:
  // The serialisation of the whole URL.
  const std::string& href() const { return href_; }
  // The serialisation without the fragment (what a request or an origin check looks at).
  std::string href_without_fragment() const;

  std::string protocol() const;  // "https:"
  std::string_view scheme() const { return scheme_; }  // "https" (lower case)
  std::string username() const { return username_; }
  std::string password() const { return password_; }
  std::string host() const;      // serialised host and ":port" when there is a port; "" when none
  std::string hostname() const;  // serialised host; "" when none
  std::string port() const;      // "" or the digits
  std::optional<std::uint16_t> port_number() const { return port_; }
  std::string pathname() const;  // the path serialised ("/a/b", or the opaque path)
  std::string search() const;    // "" or "?" and the query
  std::string hash() const;      // "" or "#" and the fragment
  std::string origin() const;    // "scheme://host[:port]", or "null" for an opaque origin

  // The query and the fragment themselves (without "?" / "#"); nothing when absent, which
  // differs from present and empty.
  const std::optional<std::string>& query() const { return query_; }
  const std::optional<std::string>& fragment() const { return fragment_; }
  // The path segments of a URL without an opaque path.
  const std::vector<std::string>& path_segments() const { return path_; }

  bool has_opaque_path() const { return opaque_path_.has_value(); }
  bool is_special() const;
  bool has_host() const { return host_.has_value(); }
  bool has_credentials() const { return !username_.empty() || !password_.empty(); }

  friend bool operator==(const Url& a, const Url& b) { return a.href_ == b.href_; }

 private:
  friend class UrlParser;
  Url() = default;
  void serialize();  // recomputes href_ from the parts

  std::string scheme_;
  std::string username_;
  std::string password_;
  std::optional<std::string> host_;  // the serialised host
  std::optional<std::uint16_t> port_;
  std::vector<std::string> path_;
  std::optional<std::string> opaque_path_;
  std::optional<std::string> query_;
  std::optional<std::string> fragment_;
  std::string href_;
};

// Parses `input` (UTF-8; invalid sequences are read as U+FFFD) against an optional base URL.
// A failure is an error whose message names the reason (for instance "invalid host").
Result<Url> parse_url(std::string_view input, const Url* base = nullptr);

// Convenience for a base given as text; fails when either does not parse.
Result<Url> parse_url(std::string_view input, std::string_view base);

}  // namespace weft
