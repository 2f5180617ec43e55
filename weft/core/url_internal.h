// Pieces of the URL parser shared by its source files: code points, percent-encoding and hosts.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace weft::url_detail {

// Reads UTF-8 into code points; each invalid or truncated sequence becomes one U+FFFD.
std::u32string decode_utf8(std::string_view bytes);
void append_utf8(std::string& out, char32_t code_point);

// The percent-encode sets of the URL Standard, each a superset of the one before it (except
// that the special-query, fragment and query sets branch off the C0 control set).
enum class EncodeSet { c0_control, fragment, query, special_query, path, userinfo, component };

bool in_encode_set(char32_t code_point, EncodeSet set);
// Appends the code point, percent-encoding its UTF-8 bytes when it is in the set.
void append_percent_encoded(std::string& out, char32_t code_point, EncodeSet set);
// Percent-encodes every code point of UTF-8 text that is in the set.
std::string percent_encode(std::string_view utf8, EncodeSet set);
// Replaces each "%XX" (two hex digits) by its byte; other bytes stay as they are.
std::string percent_decode(std::string_view text);

// The host parser: the serialised host (domain, "[v6]", dotted IPv4 or opaque host), or nothing
// when the input is not a valid host. `input` is UTF-8.
std::optional<std::string> parse_host(std::string_view input, bool is_special);

}  // namespace weft::url_detail
