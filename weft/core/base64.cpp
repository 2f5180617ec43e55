#include "weft/base64.h"

#include <sodium.h>

#include <array>
#include <cstring>

namespace weft {
namespace {

constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The two characters of every 12 bits: one look-up for each half of three bytes. File contents
// are the large texts encoded here, and none of them is a secret, so the encoder is not
// constant-time; it is several times faster than one that is.
constexpr std::array<char, 2 * 4096> character_pairs = [] {
  std::array<char, 2 * 4096> pairs{};
  for (std::size_t bits = 0; bits < 4096; ++bits) {
    pairs[2 * bits] = alphabet[bits >> 6];
    pairs[2 * bits + 1] = alphabet[bits & 63];
  }
  return pairs;
}();

}  // namespace

std::size_t base64_length(std::size_t byte_count) { return (byte_count + 2) / 3 * 4; }

void encode_base64_into(std::span<const std::uint8_t> bytes, char* text) {
  const std::uint8_t* in = bytes.data();
  const std::uint8_t* const whole_end = in + bytes.size() / 3 * 3;
  for (; in != whole_end; in += 3, text += 4) {
    const std::uint32_t group = std::uint32_t{in[0]} << 16 | std::uint32_t{in[1]} << 8 | in[2];
    std::memcpy(text, &character_pairs[2 * (group >> 12)], 2);
    std::memcpy(text + 2, &character_pairs[2 * (group & 0xfff)], 2);
  }
  switch (bytes.size() % 3) {
    case 1:
      text[0] = alphabet[in[0] >> 2];
      text[1] = alphabet[(in[0] & 3) << 4];
      text[2] = '=';
      text[3] = '=';
      break;
    case 2:
      text[0] = alphabet[in[0] >> 2];
      text[1] = alphabet[(in[0] & 3) << 4 | in[1] >> 4];
      text[2] = alphabet[(in[1] & 15) << 2];
      text[3] = '=';
      break;
    default:
      break;
  }
}

std::string encode_base64(std::span<const std::uint8_t> bytes) {
  std::string text(base64_length(bytes.size()), '\0');
  encode_base64_into(bytes, text.data());
  return text;
}

Result<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
  std::vector<std::uint8_t> bytes(text.size() / 4 * 3 + 3);
  std::size_t length = 0;
  const char* end = nullptr;
  if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return make_error("invalid base64 text");
  }
  bytes.resize(length);
  return bytes;
}

}  // namespace weft
