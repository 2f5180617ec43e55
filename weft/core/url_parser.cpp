// The basic URL parser: a state machine over the code points of the input, as the URL Standard
// defines it (without the state overrides that only the URL setters use).
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "url_internal.h"
#include "weft/url.h"

namespace weft {

namespace url_detail {

namespace {
constexpr std::array<SpecialScheme, 6> kSpecialSchemes = {{
    {"ftp", 21}, {"file", std::nullopt}, {"http", 80}, {"https", 443}, {"ws", 80}, {"wss", 443}}};
}  // namespace

const SpecialScheme* find_special_scheme(std::string_view scheme) {
  // Names are compared exactly, so the scheme must already be lower-cased, as the scheme state
  // makes it.
  for (const SpecialScheme& special : kSpecialSchemes) {
    if (special.name == scheme) return &special;
  }
  return nullptr;
}

}  // namespace url_detail

namespace {

using url_detail::append_percent_encoded;
using url_detail::append_utf8;
using url_detail::EncodeSet;
using url_detail::find_special_scheme;
using url_detail::SpecialScheme;

// Past-the-end marker from at(). It lies above every code point, so it never equals a real one.
constexpr char32_t kEof = 0xFFFFFFFF;

bool is_ascii_alpha(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char32_t c) { return c >= '0' && c <= '9'; }
char32_t ascii_lower(char32_t c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; }

bool is_windows_drive_letter(std::string_view text) {
  // An ASCII letter followed by ':' or '|'. The normalized form accepts only ':'.
  return text.size() == 2 && is_ascii_alpha(static_cast<unsigned char>(text[0])) &&
         (text[1] == ':' || text[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view text) {
  return is_windows_drive_letter(text) && text[1] == ':';
}

bool starts_with_windows_drive_letter(std::u32string_view rest) {
  if (rest.size() < 2 || !is_ascii_alpha(rest[0]) || (rest[1] != ':' && rest[1] != '|')) {
    return false;
  }
  // A drive letter counts only when it ends the input or is followed by a slash, backslash, '?' or
  // '#'. "c:/x" qualifies and "c:x" does not.
  return rest.size() == 2 || rest[2] == '/' || rest[2] == '\\' || rest[2] == '?' || rest[2] == '#';
}

bool is_single_dot_segment(std::string_view segment) {
  // An input "%2e" reaches the segment buffer as written, so encoded dots must match as well as
  // literal ones.
  return segment == "." || segment == "%2e" || segment == "%2E";
}

bool is_double_dot_segment(std::string_view segment) {
  static constexpr std::array<std::string_view, 9> kForms = {
      "..", ".%2e", ".%2E", "%2e.", "%2E.", "%2e%2e", "%2e%2E", "%2E%2e", "%2E%2E"};
  for (const std::string_view form : kForms) {
    if (segment == form) return true;
  }
  return false;
}

// Removes the tabs and newlines anywhere and the C0 controls and spaces at both ends.
std::u32string preprocess(std::string_view input) {
  std::u32string decoded = url_detail::decode_utf8(input);
  std::size_t begin = 0, end = decoded.size();
  while (begin < end && decoded[begin] <= 0x20) ++begin;
  while (end > begin && decoded[end - 1] <= 0x20) --end;
  // Erasing the tail first keeps end a valid index while the head is still in place.
  decoded.erase(end);
  decoded.erase(0, begin);
  // Tabs and newlines are dropped everywhere, so "ht\ntp:" reads as "http:".
  std::erase_if(decoded, [](char32_t c) { return c == '\t' || c == '\n' || c == '\r'; });
  return decoded;
}

// Decimal digits as a port number; nothing when the value is past 65535.
std::optional<std::uint16_t> parse_port(std::string_view digits) {
  std::uint32_t value = 0;
  for (const char digit : digits) {
    // Only ASCII digits reach here, collected by the port state. Testing after each digit stops
    // the value from growing: "65536" fails at its last digit, and "0080" gives 80.
    value = value * 10 + static_cast<std::uint32_t>(digit - '0');
    if (value > 65535) return std::nullopt;
  }
  return static_cast<std::uint16_t>(value);
}

std::size_t count_code_points(std::string_view utf8) {
  std::size_t count = 0;
  // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), which gives one per code
  // point in the valid UTF-8 that append_utf8 builds.
  for (const char c : utf8) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

}  // namespace

// Holds one parse. run() feeds each code point to step(), and states may move pointer_ back to
// reread a code point or ahead to skip one. The result is built field by field in url_. buffer_
// collects whichever scheme, userinfo, host, port or path segment is being read.
class UrlParser {
 public:
  // Preprocessing happens once, so every state sees the trimmed code points.
  UrlParser(std::string_view input, const Url* base) : input_(preprocess(input)), base_(base) {}

  Result<Url> run();

 private:
  enum class State {
    scheme_start, scheme, no_scheme, special_relative_or_authority, path_or_authority, relative,
    relative_slash, special_authority_slashes, special_authority_ignore_slashes, authority, host,
    port, file, file_slash, file_host, path_start, path, opaque_path, query, fragment,
  };

  // Reading at input_.size() gives kEof. run() steps once at that index, so every parse ends by
  // handing some state kEof.
  char32_t at(std::size_t index) const { return index < input_.size() ? input_[index] : kEof; }
  std::u32string_view rest_from_pointer() const {
    return pointer_ < input_.size() ? std::u32string_view(input_).substr(pointer_)
                                    : std::u32string_view();
  }
  bool special() const { return special_; }
  void set_scheme(std::string scheme) {
    url_.scheme_ = std::move(scheme);
    special_ = find_special_scheme(url_.scheme_) != nullptr;
  }
  bool is_slash(char32_t c) const { return c == '/' || (special() && c == '\\'); }
  // At pointer_ 0 this wraps to the largest size_t. The loop's ++ brings it back to 0, and the
  // same code point is read again in the new state.
  void back_up() { --pointer_; }  // wraps to "before the start" on purpose; ++ follows
  // Moves on to an empty query or fragment when `c` starts one; false for any other code point.
  bool start_query_or_fragment(char32_t c) {
    if (c == '?') {
      // An empty string, as opposed to no value, records that "x?" has an empty query.
      url_.query_ = std::string();
      state_ = State::query;
    } else if (c == '#') {
      url_.fragment_ = std::string();
      state_ = State::fragment;
    } else {
      return false;
    }
    return true;
  }
  void shorten_path();
  void copy_authority_from_base();
  bool step(char32_t c);  // false on failure

  std::u32string input_;
  const Url* base_;
  Url url_;
  State state_ = State::scheme_start;
  std::size_t pointer_ = 0;
  std::string buffer_;
  // These flags persist across several '@' signs within one authority.
  bool at_sign_seen_ = false;
  // Tracks whether the host buffer is inside "[...]" so that IPv6 colons are not taken as the port
  // separator.
  bool inside_brackets_ = false;
  bool password_token_seen_ = false;
  bool special_ = false;  // whether the scheme so far is a special one
  std::string failure_;
};

void UrlParser::shorten_path() {
  std::vector<std::string>& path = url_.path_;
  // A file path that is only a drive letter such as "c:" keeps it, so ".." cannot climb above the
  // drive. On an empty path nothing happens.
  if (url_.scheme_ == "file" && path.size() == 1 && is_normalized_windows_drive_letter(path[0])) {
    return;
  }
  if (!path.empty()) path.pop_back();
}

void UrlParser::copy_authority_from_base() {
  // Only states reached with a base call this, so base_ is not null here. Callers set the path and
  // query themselves.
  url_.username_ = base_->username_;
  url_.password_ = base_->password_;
  url_.host_ = base_->host_;
  url_.port_ = base_->port_;
}

Result<Url> UrlParser::run() {
  // Each pass hands one code point to step(). A state that backs up on kEof gets kEof again in its
  // next state, because the loop only stops once pointer_ stays at the end after a step.
  for (;; ++pointer_) {
    const char32_t c = at(pointer_);
    if (!step(c)) return make_error(failure_);
    if (pointer_ == input_.size()) break;
  }
  url_.serialize();
  return std::move(url_);
}

bool UrlParser::step(char32_t c) {
  auto fail = [this](const char* reason) {
    // run() returns this reason as the error message.
    failure_ = reason;
    return false;
  };
  switch (state_) {
    case State::scheme_start:
      // A letter may start a scheme. Anything else is read again under no_scheme.
      if (is_ascii_alpha(c)) {
        append_utf8(buffer_, ascii_lower(c));
        state_ = State::scheme;
      } else {
        state_ = State::no_scheme;
        back_up();
      }
      return true;

    case State::scheme:
      if (is_ascii_alpha(c) || is_ascii_digit(c) || c == '+' || c == '-' || c == '.') {
        append_utf8(buffer_, ascii_lower(c));
      } else if (c == ':') {
        set_scheme(std::move(buffer_));
        buffer_.clear();
        if (url_.scheme_ == "file") {
          state_ = State::file;
        } else if (special() && base_ && base_->scheme_ == url_.scheme_) {
          state_ = State::special_relative_or_authority;
        } else if (special()) {
          state_ = State::special_authority_slashes;
        } else if (at(pointer_ + 1) == '/') {
          state_ = State::path_or_authority;
          ++pointer_;
        } else {
          url_.opaque_path_ = std::string();
          state_ = State::opaque_path;
        }
      } else {
        buffer_.clear();
        state_ = State::no_scheme;
        // For example, "foo/bar" fails at '/' and is read again from 'f' as a relative reference.
        pointer_ = static_cast<std::size_t>(-1);  // start over from the first code point
      }
      return true;

    case State::no_scheme:
      // Without a base there is nothing to resolve against. A base with an opaque path accepts
      // only a fragment, as "#x" against "mailto:a".
      if (!base_ || (base_->has_opaque_path() && c != '#')) return fail("missing scheme");
      if (base_->has_opaque_path()) {
        set_scheme(base_->scheme_);
        url_.opaque_path_ = base_->opaque_path_;
        url_.query_ = base_->query_;
        url_.fragment_ = std::string();
        state_ = State::fragment;
      } else {
        state_ = base_->scheme_ == "file" ? State::file : State::relative;
        back_up();
      }
      return true;

    case State::special_relative_or_authority:
      // Only "//" leads to an authority. Anything else, including a single slash, resolves against
      // the base.
      if (c == '/' && at(pointer_ + 1) == '/') {
        state_ = State::special_authority_ignore_slashes;
        ++pointer_;
      } else {
        state_ = State::relative;
        back_up();
      }
      return true;

    case State::path_or_authority:
      if (c == '/') {
        state_ = State::authority;
      } else {
        state_ = State::path;
        back_up();
      }
      return true;

    case State::relative:
      set_scheme(base_->scheme_);
      if (is_slash(c)) {
        state_ = State::relative_slash;
      } else {
        copy_authority_from_base();
        url_.path_ = base_->path_;
        url_.query_ = base_->query_;
        if (!start_query_or_fragment(c) && c != kEof) {
          url_.query_.reset();
          shorten_path();
          state_ = State::path;
          back_up();
        }
      }
      return true;

    case State::relative_slash:
      // In special URLs a backslash counts as a slash, so "\\host" also begins an authority.
      if (special() && (c == '/' || c == '\\')) {
        state_ = State::special_authority_ignore_slashes;
      } else if (c == '/') {
        state_ = State::authority;
      } else {
        copy_authority_from_base();
        state_ = State::path;
        back_up();
      }
      return true;

    case State::special_authority_slashes:
      state_ = State::special_authority_ignore_slashes;
      // Two slashes are consumed. Otherwise the code point is read again, and the next state
      // tolerates missing or extra slashes.
      if (c == '/' && at(pointer_ + 1) == '/') {
        ++pointer_;
      } else {
        back_up();
      }
      return true;

    case State::special_authority_ignore_slashes:
      // Any mix of slashes and backslashes is skipped before the authority.
      if (c != '/' && c != '\\') {
        state_ = State::authority;
        back_up();
      }
      return true;

    case State::authority:
      if (c == '@') {
        // A further '@' shows that the earlier one belonged to the userinfo, so it is put back as
        // "%40". For "a@b@c" the username becomes "a%40b" and the host is "c".
        if (at_sign_seen_) buffer_.insert(0, "%40");
        at_sign_seen_ = true;
        for (const char32_t code_point : url_detail::decode_utf8(buffer_)) {
          // The first ':' across all userinfo seen so far splits username from password. Later
          // colons are encoded into the password.
          if (code_point == ':' && !password_token_seen_) {
            password_token_seen_ = true;
            continue;
          }
          append_percent_encoded(password_token_seen_ ? url_.password_ : url_.username_, code_point,
                                 EncodeSet::userinfo);
        }
        buffer_.clear();
      } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
        if (at_sign_seen_ && buffer_.empty()) return fail("missing host");
        // Steps back over the whole buffer plus the terminator, so the host state reads the text
        // again from its start. The buffer holds UTF-8 but the pointer counts code points, hence
        // count_code_points.
        pointer_ -= count_code_points(buffer_) + 1;
        buffer_.clear();
        state_ = State::host;
      } else {
        append_utf8(buffer_, c);
      }
      return true;

    case State::host:
      // A ':' inside brackets belongs to an IPv6 address, not to a port.
      if (c == ':' && !inside_brackets_) {
        if (buffer_.empty()) return fail("missing host");
        std::optional<std::string> host = url_detail::parse_host(buffer_, special());
        if (!host) return fail("invalid host");
        url_.host_ = std::move(host);
        buffer_.clear();
        state_ = State::port;
      } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
        // The terminator is read again by path_start.
        back_up();
        if (special() && buffer_.empty()) return fail("missing host");
        std::optional<std::string> host = url_detail::parse_host(buffer_, special());
        if (!host) return fail("invalid host");
        url_.host_ = std::move(host);
        buffer_.clear();
        state_ = State::path_start;
      } else {
        if (c == '[') inside_brackets_ = true;
        if (c == ']') inside_brackets_ = false;
        append_utf8(buffer_, c);
      }
      return true;

    case State::port:
      if (is_ascii_digit(c)) {
        append_utf8(buffer_, c);
      } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
        if (!buffer_.empty()) {
          const std::optional<std::uint16_t> port = parse_port(buffer_);
          if (!port) return fail("port out of range");
          const SpecialScheme* scheme = find_special_scheme(url_.scheme_);
          if (scheme && scheme->default_port == port) {
            url_.port_.reset();
          } else {
            url_.port_ = port;
          }
          buffer_.clear();
        }
        state_ = State::path_start;
        back_up();
      } else {
        // Any other code point after the port's ':', such as a letter, fails.
        return fail("invalid port");
      }
      return true;

    case State::file:
      set_scheme("file");
      // File URLs always have a host, empty unless it is set below.
      url_.host_ = std::string();
      if (c == '/' || c == '\\') {
        state_ = State::file_slash;
      } else if (base_ && base_->scheme_ == "file") {
        url_.host_ = base_->host_;
        url_.path_ = base_->path_;
        url_.query_ = base_->query_;
        if (!start_query_or_fragment(c) && c != kEof) {
          url_.query_.reset();
          // A reference that starts with a drive letter replaces the base path instead of
          // resolving against it.
          if (!starts_with_windows_drive_letter(rest_from_pointer())) {
            shorten_path();
          } else {
            url_.path_.clear();
          }
          state_ = State::path;
          back_up();
        }
      } else {
        state_ = State::path;
        back_up();
      }
      return true;

    case State::file_slash:
      if (c == '/' || c == '\\') {
        state_ = State::file_host;
      } else {
        if (base_ && base_->scheme_ == "file") {
          url_.host_ = base_->host_;
          if (!starts_with_windows_drive_letter(rest_from_pointer()) && !base_->path_.empty() &&
              is_normalized_windows_drive_letter(base_->path_[0])) {
            url_.path_.push_back(base_->path_[0]);
          }
        }
        state_ = State::path;
        back_up();
      }
      return true;

    case State::file_host:
      if (c == kEof || c == '/' || c == '\\' || c == '?' || c == '#') {
        back_up();
        if (is_windows_drive_letter(buffer_)) {
          state_ = State::path;  // the buffer is the path's first segment
        } else if (buffer_.empty()) {
          url_.host_ = std::string();
          state_ = State::path_start;
        } else {
          std::optional<std::string> host = url_detail::parse_host(buffer_, special());
          if (!host) return fail("invalid host");
          // In file URLs, localhost is written as the empty host.
          if (*host == "localhost") host->clear();
          url_.host_ = std::move(host);
          buffer_.clear();
          state_ = State::path_start;
        }
      } else {
        append_utf8(buffer_, c);
      }
      return true;

    case State::path_start:
      // In special URLs a path always starts here, and a leading slash or backslash is consumed as
      // its separator.
      if (special()) {
        state_ = State::path;
        if (c != '/' && c != '\\') back_up();
      } else if (!start_query_or_fragment(c) && c != kEof) {
        state_ = State::path;
        if (c != '/') back_up();
      }
      return true;

    case State::path:
      if (c == kEof || is_slash(c) || c == '?' || c == '#') {
        const bool slash = is_slash(c);
        // ".." removes the last segment. When it ends the path, an empty segment is added, so
        // "/a/b/.." becomes [a, ""] and serialises as "/a/".
        if (is_double_dot_segment(buffer_)) {
          shorten_path();
          if (!slash) url_.path_.emplace_back();
        } else if (is_single_dot_segment(buffer_)) {
          // Likewise "/a/." becomes [a, ""].
          if (!slash) url_.path_.emplace_back();
        } else {
          // A first segment such as "c|" is normalized to "c:" in file URLs.
          if (url_.scheme_ == "file" && url_.path_.empty() && is_windows_drive_letter(buffer_)) {
            buffer_[1] = ':';
          }
          url_.path_.push_back(std::move(buffer_));
        }
        buffer_.clear();
        // Only '?' and '#' change state. After a slash or kEof the state stays path.
        start_query_or_fragment(c);
      } else {
        append_percent_encoded(buffer_, c, EncodeSet::path);
      }
      return true;

    case State::opaque_path:
      if (c == '?' || c == '#') {
        // Spaces that would end the path are dropped, so the path never ends in a space
        // that the serialisation could not tell from the separator after it.
        std::string& path = *url_.opaque_path_;
        while (!path.empty() && path.back() == ' ') path.pop_back();
        if (c == '?') {
          url_.query_ = std::string();
          state_ = State::query;
        } else {
          url_.fragment_ = std::string();
          state_ = State::fragment;
        }
      } else if (c != kEof) {
        // kEof just ends the path. Only code points in the C0 control set are encoded.
        append_percent_encoded(*url_.opaque_path_, c, EncodeSet::c0_control);
      }
      return true;

    case State::query:
      if (c == '#') {
        url_.fragment_ = std::string();
        state_ = State::fragment;
      } else if (c != kEof) {
        // Special schemes use the wider special-query set.
        append_percent_encoded(*url_.query_, c,
                               special() ? EncodeSet::special_query : EncodeSet::query);
      }
      return true;

    case State::fragment:
      // Everything after the first '#' belongs to the fragment, including further '#' signs.
      if (c != kEof) append_percent_encoded(*url_.fragment_, c, EncodeSet::fragment);
      return true;
  }
  return true;
}

Result<Url> parse_url(std::string_view input, const Url* base) {
  return UrlParser(input, base).run();
}

Result<Url> parse_url(std::string_view input, std::string_view base) {
  // The base is parsed on its own first, and its error message is kept inside the new one.
  Result<Url> base_url = parse_url(base);
  if (!base_url) return make_error("invalid base URL: " + base_url.error().message);
  // base_url outlives the call, so the pointer stays valid for the whole parse.
  return parse_url(input, &*base_url);
}

}  // namespace weft
