// Pieces of the URL parser shared by its source files: code points, percent-encoding and hosts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "utf8.h"

namespace weft::url_detail {

// The schemes with special parsing rules and their default ports (file has none).
struct SpecialScheme {
  std::string_view name;
  std::optional<std::uint16_t> default_port;
};
const SpecialScheme* find_special_scheme(std::string_view scheme);

// Reads UTF-8 into code points; each invalid or truncated sequence becomes one U+FFFD.
std::u32string decode_utf8(std::string_view bytes);
using detail::append_utf8;

// The percent-encode sets of the URL Standard: the fragment and query sets add to the C0 control
// set, the special-query and path sets add to the query set, userinfo to path, component to
// userinfo.
enum class EncodeSet { c0_control, fragment, query, special_query, path, userinfo, component };

bool in_encode_set(char32_t code_point, EncodeSet set);
// Appends the code point, percent-encoding its UTF-8 bytes when it is in the set.
void append_percent_encoded(std::string& out, char32_t code_point, EncodeSet set);
// Percent-encodes every code point of UTF-8 text that is in the set.
std::string percent_encode(std::string_view utf8, EncodeSet set);
// Replaces each "%XX" (two hex digits) by its byte; other bytes stay as they are.
std::string percent_decode(std::string_view text);

// Domain to ASCII, not strict: UTS #46 processing as URLs use it, giving the ASCII form of every
// label, or nothing when the domain is no valid IDNA domain. The result may be empty.
std::optional<std::string> domain_to_ascii(const std::u32string& domain);

// The host parser: the serialised host (domain, "[v6]", dotted IPv4 or opaque host), or nothing
// when the input is not a valid host. `input` is UTF-8.
std::optional<std::string> parse_host(std::string_view input, bool is_special);

}  // namespace weft::url_detail
