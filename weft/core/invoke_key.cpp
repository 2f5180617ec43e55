/*
 * Makes and checks the per-process invoke key: libsodium random bytes encoded as Z85 text, then
 * compared by a loop that never leaves early.
 */
#include "invoke_key.h"

#include <sodium.h>

#include <array>

#include "weft/result.h"

namespace weft::detail {

std::string encode_z85(std::span<const std::uint8_t> bytes) {
  static constexpr std::string_view alphabet =
      "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";
  std::string text;
  // Each whole group of 4 bytes gives 5 characters, so the 16-byte key gives 20.
  text.reserve(bytes.size() / 4 * 5);
  for (std::size_t at = 0; at + 4 <= bytes.size(); at += 4) {
    std::uint32_t value = (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
                          (std::uint32_t{bytes[at + 2]} << 8) | std::uint32_t{bytes[at + 3]};
    std::array<char, 5> group{};
    // The 32-bit group is written as base-85 digits from the last place back, so the most
    // significant digit comes first.
    for (int i = 4; i >= 0; --i) {
      group[static_cast<std::size_t>(i)] = alphabet[value % 85];
      value /= 85;
    }
    text.append(group.data(), group.size());
  }
  return text;
}

std::string make_invoke_key() {
  if (sodium_init() < 0) fatal("the system's random source is not available");
  std::array<std::uint8_t, 16> bytes{};
  randombytes_buf(bytes.data(), bytes.size());
  return encode_z85(bytes);
}

bool same_key(std::string_view given, std::string_view expected) {
  if (given.size() != expected.size()) return false;
  // Every byte pair is XORed into one accumulator, so the loop runs the full length whatever the
  // position of the first mismatch.
  unsigned char difference = 0;
  for (std::size_t i = 0; i < given.size(); ++i) {
    difference |= static_cast<unsigned char>(given[i] ^ expected[i]);
  }
  return difference == 0;
}

}  // namespace weft::detail
