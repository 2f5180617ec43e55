#include "weft/url_pattern.h"

#include <array>
#include <cctype>
#include <utility>

namespace weft {
namespace {

using Component = UrlPattern::Component;

bool has_prefix(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// `*` is a wildcard and `\` makes the next character literal. The group syntax of full URL
// patterns (named groups, regular expressions, braces, modifiers) is refused rather than read
// as literal text, so a pattern never means less than it says.
Result<Component> compile_component(std::string_view text, std::string_view what) {
  std::vector<Component::Piece> pieces;
  auto literal_tail = [&]() -> std::string& {
    if (pieces.empty() || pieces.back().wildcard) pieces.push_back({false, {}});
    return pieces.back().literal;
  };
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '\\') {
      if (++at == text.size()) return make_error(std::string(what) + " ends with a lone \\");
      literal_tail() += text[at];
    } else if (c == '*') {
      if (pieces.empty() || !pieces.back().wildcard) pieces.push_back({true, {}});
    } else if (c == '(' || c == ')' || c == '{' || c == '}' || c == '+' ||
               (c == ':' && at + 1 < text.size() &&
                (std::isalpha(static_cast<unsigned char>(text[at + 1])) || text[at + 1] == '_'))) {
      return make_error(std::string(what) + " uses pattern syntax that is not supported: " +
                        std::string(text));
    } else {
      literal_tail() += c;
    }
  }
  return Component(std::move(pieces));
}

Component wildcard() { return Component(std::vector<Component::Piece>{{true, {}}}); }

// The port that a special scheme implies; a pattern naming it means "no port" in a URL.
std::string_view default_port(std::string_view scheme) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> ports{{
      {"ftp", "21"}, {"http", "80"}, {"https", "443"}, {"ws", "80"}, {"wss", "443"}}};
  for (const auto& [name, port] : ports)
    if (name == scheme) return port;
  return {};
}

// A host as the URL parser writes it: lower case, punycode, IP addresses normalised.
Result<std::string> canonical_host(std::string_view host) {
  Result<Url> url = parse_url("https://" + std::string(host) + "/");
  if (!url.ok()) return make_error("host \"" + std::string(host) + "\": " + url.error().message);
  return url->hostname();
}

// One or more non-empty labels.
bool is_label_run(std::string_view text) {
  return !text.empty() && text.front() != '.' && text.back() != '.' &&
         text.find("..") == std::string_view::npos;
}

}  // namespace

// Literal pieces must appear in order; a leading or trailing literal is anchored to the start
// or the end. Taking each middle literal at its first occurrence leaves the most room after it.
bool Component::matches(std::string_view subject) const {
  if (pieces_.empty()) return subject.empty();
  std::size_t first = 0, last = pieces_.size();
  if (!pieces_.front().wildcard) {
    if (!has_prefix(subject, pieces_.front().literal)) return false;
    subject.remove_prefix(pieces_.front().literal.size());
    first = 1;
  }
  if (first == last) return subject.empty();
  if (!pieces_.back().wildcard) {
    const std::string& tail = pieces_.back().literal;
    if (subject.size() < tail.size() || subject.substr(subject.size() - tail.size()) != tail)
      return false;
    subject.remove_suffix(tail.size());
    --last;
  }
  for (std::size_t i = first; i < last; ++i) {
    if (pieces_[i].wildcard) continue;
    const std::size_t found = subject.find(pieces_[i].literal);
    if (found == std::string_view::npos) return false;
    subject.remove_prefix(found + pieces_[i].literal.size());
  }
  return true;
}

bool UrlPattern::hostname_matches(std::string_view hostname) const {
  switch (host_form_) {
    case HostForm::any: return true;
    case HostForm::exact: return hostname == host_;
    case HostForm::any_subdomain: {
      if (hostname.size() < host_.size() + 2) return false;
      const std::size_t dot = hostname.size() - host_.size() - 1;
      return hostname[dot] == '.' && hostname.substr(dot + 1) == host_ &&
             is_label_run(hostname.substr(0, dot));
    }
  }
  return false;
}

bool UrlPattern::matches(const Url& url) const {
  const std::string_view query = url.query() ? std::string_view(*url.query()) : std::string_view();
  const std::string_view fragment =
      url.fragment() ? std::string_view(*url.fragment()) : std::string_view();
  // Cheapest first: the host and the path are copied out of the URL to be read.
  return protocol_.matches(url.scheme()) && username_.matches(url.username()) &&
         password_.matches(url.password()) && port_.matches(url.port()) &&
         search_.matches(query) && hash_.matches(fragment) && hostname_matches(url.hostname()) &&
         (pathname_.is_wildcard_only() || pathname_.matches(url.pathname()));
}

bool UrlPattern::matches(std::string_view url_text) const {
  Result<Url> url = parse_url(url_text);
  return url.ok() && matches(*url);
}

Result<UrlPattern> compile_url_pattern(std::string_view text) {
  UrlPattern pattern;
  pattern.text_ = std::string(text);
  auto fail = [&](const std::string& why) {
    return make_error("URL pattern \"" + pattern.text_ + "\": " + why);
  };

  const std::size_t scheme_end = text.find("://");
  if (scheme_end == std::string_view::npos || scheme_end == 0) return fail("no scheme://");
  std::string scheme(text.substr(0, scheme_end));
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string_view rest = text.substr(scheme_end + 3);

  const std::size_t authority_end = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, authority_end);
  rest = authority_end == std::string_view::npos ? std::string_view() : rest.substr(authority_end);

  std::string_view username, password;
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
    std::string_view userinfo = authority.substr(0, at);
    authority.remove_prefix(at + 1);
    const std::size_t colon = userinfo.find(':');
    username = userinfo.substr(0, colon);
    if (colon != std::string_view::npos) password = userinfo.substr(colon + 1);
  }

  std::string_view host = authority, port;
  std::size_t host_end = 0;  // an IPv6 address keeps its colons inside the brackets
  if (has_prefix(authority, "[")) {
    host_end = authority.find(']');
    if (host_end == std::string_view::npos) return fail("unclosed [ in the host");
    ++host_end;
  }
  if (const std::size_t colon = authority.find(':', host_end); colon != std::string_view::npos) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
  }
  if (port != "*" && port.find_first_not_of("0123456789") != std::string_view::npos)
    return fail("the port is neither digits nor *");
  if (port == default_port(scheme)) port = {};

  std::string_view pathname = rest.substr(0, rest.find_first_of("?#"));
  rest.remove_prefix(pathname.size());
  std::string_view search, hash;
  if (has_prefix(rest, "?")) {
    search = rest.substr(1, rest.find('#') - 1);
    rest.remove_prefix(1 + search.size());
  }
  if (has_prefix(rest, "#")) hash = rest.substr(1);

  // A pattern that names only scheme and host stands for every page of that host.
  auto component = [&](std::string_view part, std::string_view what, bool empty_is_wildcard) {
    return empty_is_wildcard && part.empty() ? Result<Component>(wildcard())
                                             : compile_component(part, what);
  };
  Result<Component> protocol = component(scheme, "scheme", false);
  Result<Component> user = component(username, "username", false);
  Result<Component> pass = component(password, "password", false);
  Result<Component> port_part = component(port, "port", false);
  Result<Component> path = component(pathname == "/" ? std::string_view() : pathname, "pathname", true);
  Result<Component> query = component(search, "search", true);
  Result<Component> fragment = component(hash, "hash", true);
  for (const Result<Component>* part : {&protocol, &user, &pass, &port_part, &path, &query, &fragment})
    if (!part->ok()) return fail(part->error().message);

  if (host.empty()) return fail("no host");
  if (host == "*") {
    pattern.host_form_ = UrlPattern::HostForm::any;
  } else {
    const bool any_subdomain = has_prefix(host, "*.");
    if (any_subdomain) host.remove_prefix(2);
    if (host.find('*') != std::string_view::npos)
      return fail("a host wildcard must be a whole leading label");
    Result<std::string> canonical = canonical_host(host);
    if (!canonical.ok()) return fail(canonical.error().message);
    pattern.host_form_ = any_subdomain ? UrlPattern::HostForm::any_subdomain : UrlPattern::HostForm::exact;
    pattern.host_ = std::move(canonical).value();
  }

  pattern.protocol_ = std::move(protocol).value();
  pattern.username_ = std::move(user).value();
  pattern.password_ = std::move(pass).value();
  pattern.port_ = std::move(port_part).value();
  pattern.pathname_ = std::move(path).value();
  pattern.search_ = std::move(query).value();
  pattern.hash_ = std::move(fragment).value();
  return pattern;
}

}  // namespace weft
