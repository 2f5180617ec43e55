// Signs update packages as minisign does, in the test process with libsodium: the Windows tests
// have no minisign program to call.
#pragma once

#include <sodium.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace windows_test {

class SodiumSigner {
 public:
  SodiumSigner() {
    if (sodium_init() < 0) std::abort();
    crypto_sign_keypair(public_key_.data(), secret_key_.data());
    randombytes_buf(key_id_.data(), key_id_.size());
  }

  // The base64 of the two-line public-key file, as the updater's settings hold it.
  std::string public_key_base64() const {
    std::vector<std::uint8_t> raw{'E', 'd'};
    raw.insert(raw.end(), key_id_.begin(), key_id_.end());
    raw.insert(raw.end(), public_key_.begin(), public_key_.end());
    return base64("untrusted comment: test key\n" + base64(raw) + "\n");
  }

  // The base64 of the four-line signature file, as a release manifest holds it.
  std::string sign_base64(std::span<const std::uint8_t> data) const {
    std::array<std::uint8_t, crypto_sign_BYTES> signature{};
    crypto_sign_detached(signature.data(), nullptr, data.data(), data.size(), secret_key_.data());
    const std::string trusted = "timestamp:0\tfile:update";
    std::vector<std::uint8_t> comment(signature.begin(), signature.end());
    comment.insert(comment.end(), trusted.begin(), trusted.end());
    std::array<std::uint8_t, crypto_sign_BYTES> global{};
    crypto_sign_detached(global.data(), nullptr, comment.data(), comment.size(), secret_key_.data());

    std::vector<std::uint8_t> line{'E', 'd'};
    line.insert(line.end(), key_id_.begin(), key_id_.end());
    line.insert(line.end(), signature.begin(), signature.end());
    return base64("untrusted comment: test signature\n" + base64(line) + "\ntrusted comment: " + trusted + "\n" +
                  base64(global) + "\n");
  }

 private:
  static std::string base64(std::span<const std::uint8_t> bytes) {
    std::string text(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    text.pop_back();
    return text;
  }
  static std::string base64(const std::string& text) {
    return base64(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  }

  std::array<std::uint8_t, crypto_sign_PUBLICKEYBYTES> public_key_{};
  std::array<std::uint8_t, crypto_sign_SECRETKEYBYTES> secret_key_{};
  std::array<std::uint8_t, 8> key_id_{};
};

}  // namespace windows_test
