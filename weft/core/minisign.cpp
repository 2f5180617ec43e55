/*
 * Reads minisign public-key and signature files and checks signatures with libsodium's Ed25519.
 * Both parsers split the text into lines and demand an exact line count and prefixes. Each then
 * decodes a base64 line into a fixed layout of a two-byte algorithm tag, an eight-byte key id and
 * the key or signature. Verification first matches the key ids, then checks the signature over the
 * data or over its BLAKE2b digest. It then checks the global signature over the signature bytes
 * followed by the trusted comment.
 */
#include "weft/minisign.h"

#include <sodium.h>

#include <cstring>
#include <optional>
#include <vector>

namespace weft {
namespace {

constexpr std::string_view untrusted_prefix = "untrusted comment: ";
constexpr std::string_view trusted_prefix = "trusted comment: ";

// The file's lines without their line ends; a final line end adds no empty line.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A CR before the LF is dropped, so files with CRLF line ends parse the same way.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// Decodes padded standard base64 that must yield exactly out.size() bytes.
bool decode_exact(std::string_view text, std::span<std::uint8_t> out) {
  std::size_t length = 0;
  const char* end = nullptr;
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0) {
    return false;
  }
  // A byte count other than the target fails, and so does any text left undecoded. A line with
  // extra characters is therefore refused.
  return length == out.size() && end == text.data() + text.size();
}

bool ensure_sodium() {
  // The function-local static runs sodium_init exactly once, even when several threads reach it
  // first, and keeps its outcome.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

}  // namespace

Result<MinisignPublicKey> parse_minisign_public_key(std::string_view file_text) {
  const auto lines = split_lines(file_text);
  if (lines.size() != 2 || !lines[0].starts_with(untrusted_prefix)) {
    return make_error("public key: not a minisign public-key file");
  }
  // The layout is a 2-byte algorithm tag, an 8-byte key id and a 32-byte Ed25519 key, 42 bytes in
  // all.
  std::array<std::uint8_t, 2 + 8 + 32> raw{};
  if (!decode_exact(lines[1], raw)) return make_error("public key: invalid key line");
  if (raw[0] != 'E' || raw[1] != 'd') return make_error("public key: unsupported algorithm");
  MinisignPublicKey key;
  std::memcpy(key.key_id.data(), raw.data() + 2, key.key_id.size());
  std::memcpy(key.key.data(), raw.data() + 10, key.key.size());
  return key;
}

Result<MinisignSignature> parse_minisign_signature(std::string_view file_text) {
  const auto lines = split_lines(file_text);
  if (lines.size() != 4 || !lines[0].starts_with(untrusted_prefix) ||
      !lines[2].starts_with(trusted_prefix)) {
    return make_error("signature: not a minisign signature file");
  }
  std::array<std::uint8_t, 2 + 8 + 64> raw{};
  if (!decode_exact(lines[1], raw)) return make_error("signature: invalid signature line");
  MinisignSignature signature;
  // "ED" marks a signature over the BLAKE2b digest of the data and "Ed" one over the data itself;
  // any other tag is refused.
  if (raw[0] == 'E' && raw[1] == 'D') {
    signature.prehashed = true;
  } else if (raw[0] != 'E' || raw[1] != 'd') {
    return make_error("signature: unsupported algorithm");
  }
  std::memcpy(signature.key_id.data(), raw.data() + 2, signature.key_id.size());
  std::memcpy(signature.signature.data(), raw.data() + 10, signature.signature.size());
  signature.trusted_comment = std::string(lines[2].substr(trusted_prefix.size()));
  if (!decode_exact(lines[3], signature.global_signature)) {
    return make_error("signature: invalid global signature line");
  }
  return signature;
}

Status verify_minisign(std::span<const std::uint8_t> data, const MinisignSignature& signature,
                       const MinisignPublicKey& key) {
  if (!ensure_sodium()) return make_error("signature: crypto library unavailable");
  if (signature.key_id != key.key_id) {
    return make_error("signature: made with a different key");
  }

  // crypto_generichash_BYTES_MAX is 64, so a prehashed message is a 64-byte digest.
  std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest{};
  std::span<const std::uint8_t> message = data;
  if (signature.prehashed) {
    crypto_generichash(digest.data(), digest.size(), data.data(), data.size(), nullptr, 0);
    message = digest;
  }
  if (crypto_sign_verify_detached(signature.signature.data(), message.data(), message.size(),
                                  key.key.data()) != 0) {
    return make_error("signature: does not match the data");
  }

  // The global signature covers the 64 signature bytes followed by the trusted comment text, so
  // changing the comment makes this check fail.
  std::vector<std::uint8_t> signed_comment(signature.signature.begin(), signature.signature.end());
  signed_comment.insert(signed_comment.end(), signature.trusted_comment.begin(),
                        signature.trusted_comment.end());
  if (crypto_sign_verify_detached(signature.global_signature.data(), signed_comment.data(),
                                  signed_comment.size(), key.key.data()) != 0) {
    return make_error("signature: trusted comment does not match");
  }
  return {};
}

}  // namespace weft
