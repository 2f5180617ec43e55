// UTF-8 decoding and encoding, for every place that reads or writes text byte by byte.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace weft::detail {

struct Utf8Sequence {
  bool valid;
  char32_t code_point;
  // For an invalid sequence: the length of its maximal subpart, at least 1, so that replacing
  // each with U+FFFD follows the Unicode standard's practice.
  std::size_t length;
};

// The sequence that starts at `at` (< bytes.size()): no overlong forms, no surrogates, nothing
// beyond U+10FFFF.
Utf8Sequence decode_utf8_at(std::string_view bytes, std::size_t at);

void append_utf8(std::string& out, char32_t code_point);

}  // namespace weft::detail
