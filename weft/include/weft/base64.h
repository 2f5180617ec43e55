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
std::string encode_base64(std::span<const std::uint8_t> bytes);

// Accepts only the standard alphabet with its padding: no white space, no missing "=", no bits
// set after the last byte.
Result<std::vector<std::uint8_t>> decode_base64(std::string_view text);

}  // namespace weft
