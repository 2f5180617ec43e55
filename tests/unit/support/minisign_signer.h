// Real minisign keys and signatures, made with the minisign program in a scratch folder.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "child_process.h"
#include "scratch_folder.h"
#include "weft/base64.h"

namespace test_support {

enum class SignatureAlgorithm { prehashed, legacy };

class MinisignSigner {
 public:
  // Nothing when the program is missing or fails.
  static std::optional<MinisignSigner> create(const std::filesystem::path& folder) {
    MinisignSigner signer(folder);
    const int result = run_program({"minisign", "-G", "-f", "-W", "-p", signer.public_key_path().string(),
                                    "-s", signer.secret_key_path().string()});
    if (result != 0) return std::nullopt;
    return signer;
  }

  std::filesystem::path public_key_path() const { return folder_ / "minisign.pub"; }
  std::filesystem::path secret_key_path() const { return folder_ / "minisign.key"; }
  std::string public_key_file() const { return read_file(public_key_path()); }
  // The form the updater is configured with: base64 of the whole public-key file.
  std::string public_key_base64() const { return as_base64(public_key_file()); }

  // The signature file's text for `file`, or nothing when signing failed.
  std::optional<std::string> sign_file(const std::filesystem::path& file,
                                       SignatureAlgorithm algorithm = SignatureAlgorithm::prehashed) const {
    const std::string signature_path = file.string() + ".minisig";
    std::vector<std::string> argv = {"minisign", "-S", "-s", secret_key_path().string(), "-m", file.string(),
                                     "-x", signature_path, "-t", "release test"};
    if (algorithm == SignatureAlgorithm::legacy) argv.push_back("-l");
    if (run_program(argv) != 0) return std::nullopt;
    return read_file(signature_path);
  }

  std::optional<std::string> sign(std::span<const std::uint8_t> data,
                                  SignatureAlgorithm algorithm = SignatureAlgorithm::prehashed) const {
    const auto file = folder_ / "signed-data";
    write_file(file, data);
    return sign_file(file, algorithm);
  }

  static std::string as_base64(std::string_view text) {
    return weft::encode_base64(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  }

 private:
  explicit MinisignSigner(std::filesystem::path folder) : folder_(std::move(folder)) {}
  std::filesystem::path folder_;
};

}  // namespace test_support
