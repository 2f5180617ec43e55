// Raw DEFLATE data (RFC 1951) unpacked whole, as zip archives hold it.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "weft/result.h"

namespace weft::detail {

// The unpacked bytes; `expected_size` is what the archive says they come to, and more is an error.
Result<std::vector<std::uint8_t>> inflate_raw(std::span<const std::uint8_t> packed, std::size_t expected_size);

}  // namespace weft::detail
