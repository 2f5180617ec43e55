/*
 * Checks a downloaded update against the updater's public key. The configured key and the
 * release's signature both arrive as base64 of minisign file text. Each is decoded and parsed, and
 * verify_minisign then decides over the raw bytes. verify_update wraps the moved bytes in a
 * VerifiedUpdate only when that check passes.
 */
#include <string>

#include "weft/base64.h"
#include "weft/minisign.h"
#include "weft/updater.h"

namespace weft {
namespace {

// The configured key and a release's signature are each the base64 text of a whole minisign file.
Result<std::string> decode_file_text(std::string_view base64, std::string_view what) {
  auto bytes = decode_base64(base64);
  // The caller's label goes into the error, so it says whether the key or the signature was
  // malformed.
  if (!bytes) return make_error(std::string(what) + ": invalid base64");
  return std::string(bytes->begin(), bytes->end());
}

}  // namespace

Status verify_update_signature(std::span<const std::uint8_t> data, std::string_view signature_base64,
                               std::string_view pubkey_base64) {
  // The key is handled before the signature, so a bad configured key is reported even when the
  // signature is also bad.
  auto key_file = decode_file_text(pubkey_base64, "public key");
  if (!key_file) return key_file.error();
  auto key = parse_minisign_public_key(*key_file);
  if (!key) return key.error();

  auto signature_file = decode_file_text(signature_base64, "signature");
  if (!signature_file) return signature_file.error();
  auto signature = parse_minisign_signature(*signature_file);
  if (!signature) return signature.error();

  return verify_minisign(data, *signature, *key);
}

Result<VerifiedUpdate> verify_update(const Updater& updater, const Release& release,
                                     std::vector<std::uint8_t> bytes) {
  if (auto verified = verify_update_signature(bytes, release.signature, updater.pubkey); !verified) {
    return verified.error();
  }
  return VerifiedUpdate(release.version, std::move(bytes));
}

}  // namespace weft
