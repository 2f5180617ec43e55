// Base64 of RFC 4648: standard alphabet, padded with "=".
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "weft/result.h"

namespace weft {

// 4 * ceil(n / 3) characters for n bytes.
std::size_t base64_length(std::size_t byte_count);
std::string encode_base64(std::span<const std::uint8_t> bytes);
// Writes exactly base64_length(bytes.size()) characters, for a text that is part of a larger one.
void encode_base64_into(std::span<const std::uint8_t> bytes, char* text);

// Accepts only the standard alphabet with its padding: no white space, no missing "=", no bits
// set after the last byte.
Result<std::vector<std::uint8_t>> decode_base64(std::string_view text);

}  // namespace weft
