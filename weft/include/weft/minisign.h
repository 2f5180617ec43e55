// The minisign file formats (public-key file and signature file) and their verification, on
// libsodium's Ed25519 and BLAKE2b.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "weft/result.h"

namespace weft {

struct MinisignPublicKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> key{};
};

struct MinisignSignature {
  // "ED": the signature covers the BLAKE2b-512 hash of the data; "Ed": the data itself.
  bool prehashed = false;
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;
  // Covers `signature` followed by `trusted_comment`.
  std::array<std::uint8_t, 64> global_signature{};
};

// Reads a public-key file: "untrusted comment: ..." and the base64 of "Ed", the key id and the key.
Result<MinisignPublicKey> parse_minisign_public_key(std::string_view file_text);

// Reads a signature file: the untrusted comment, the base64 signature line, "trusted comment: ..."
// and the base64 global signature.
Result<MinisignSignature> parse_minisign_signature(std::string_view file_text);

// Success only when the key ids match and both the signature over the data and the global
// signature over the trusted comment hold.
Status verify_minisign(std::span<const std::uint8_t> data, const MinisignSignature& signature,
                       const MinisignPublicKey& key);

}  // namespace weft
