// The per-process invoke key: only a page's own bridge script carries it, so a message without it
// (from a frame the bridge was not installed in) is refused.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace weft::detail {

// 16 bytes from the system's cryptographic random source, in Z85: 20 characters.
std::string make_invoke_key();

// Z85 (ZeroMQ RFC 32): every 4 bytes become 5 characters; the length must be a multiple of 4.
std::string encode_z85(std::span<const std::uint8_t> bytes);

// Compares in time that does not depend on where the texts differ.
bool same_key(std::string_view given, std::string_view expected);

}  // namespace weft::detail
