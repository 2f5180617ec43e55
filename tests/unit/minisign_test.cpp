/*
 * Tests the update signature check against real minisign files. A signer fixture backed by the
 * external minisign program makes genuine signature and public-key files. Each test passes them,
 * whole or with one line altered, to parse_minisign_signature, parse_minisign_public_key or
 * verify_update_signature. The helpers split a file into lines, rejoin them, and flip one bit
 * inside a base64 line's decoded bytes, so a single field is corrupted while the encoding stays
 * valid.
 */
#include "weft/minisign.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/minisign_signer.h"
#include "support/scratch_folder.h"
#include "weft/base64.h"
#include "weft/updater.h"

namespace {

using test_support::MinisignSigner;
using test_support::SignatureAlgorithm;

// Copies each character of the view as one byte, so the package can be written as text.
std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// Keeps only text that a newline ends: "a\nb" gives {"a"}, and an empty string gives no lines.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::string::size_type start = 0;
  for (auto end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Puts a newline after every line, the last one included, so join_lines(lines_of(t)) gives back t
// whenever t ends with a newline.
std::string join_lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  return text;
}

// Flips one bit of the decoded bytes of a base64 line.
std::string flip_in_base64(const std::string& line, std::size_t offset) {
  // Decoding must succeed, and at() throws if the offset lies past the decoded length rather than
  // writing out of range.
  auto bytes = weft::decode_base64(line).value();
  bytes.at(offset) ^= 0x01;
  return weft::encode_base64(bytes);
}

class MinisignTest : public testing::Test {
 protected:
  // Separate folders give the two signers distinct key pairs. GTEST_SKIP in SetUp skips the test
  // body when either signer could not be created.
  void SetUp() override {
    std::filesystem::create_directory(folder / "first");
    std::filesystem::create_directory(folder / "second");
    signer = MinisignSigner::create(folder / "first");
    other_signer = MinisignSigner::create(folder / "second");
    if (!signer || !other_signer) GTEST_SKIP() << "the minisign program is not available";
  }

  // Both files are base64-encoded first, because verify_update_signature takes the signature and
  // the key in that form.
  weft::Status verify(const std::vector<std::uint8_t>& data, const std::string& signature_file,
                      const std::string& key_file) {
    return weft::verify_update_signature(data, MinisignSigner::as_base64(signature_file),
                                         MinisignSigner::as_base64(key_file));
  }

  test_support::ScratchFolder folder;
  std::optional<MinisignSigner> signer;
  std::optional<MinisignSigner> other_signer;
  // Arbitrary bytes that serve as the release being signed.
  std::vector<std::uint8_t> package = bytes_of("\x7f" "ELF the new program, version 0.5.0");
};

TEST_F(MinisignTest, AcceptsGenuineSignaturesOfBothAlgorithms) {
  // Runs the same checks for both signing algorithms the signer offers.
  for (const auto algorithm : {SignatureAlgorithm::prehashed, SignatureAlgorithm::legacy}) {
    const auto signature = signer->sign(package, algorithm).value();
    const auto parsed = weft::parse_minisign_signature(signature);
    ASSERT_TRUE(parsed.ok()) << parsed.error().message;
    EXPECT_EQ(parsed->prehashed, algorithm == SignatureAlgorithm::prehashed);
    // The signer writes "release test" as the trusted comment, so parsing must return exactly that
    // text.
    EXPECT_EQ(parsed->trusted_comment, "release test");
    const auto verified = verify(package, signature, signer->public_key_file());
    EXPECT_TRUE(verified.ok()) << verified.error().message;
  }
}

TEST_F(MinisignTest, AcceptsTheSignatureOfAnEmptyPackage) {
  const std::vector<std::uint8_t> empty;
  const auto signature = signer->sign(empty).value();
  EXPECT_TRUE(verify(empty, signature, signer->public_key_file()).ok());
}

TEST_F(MinisignTest, RefusesAnyChangedByte) {
  for (const auto algorithm : {SignatureAlgorithm::prehashed, SignatureAlgorithm::legacy}) {
    const auto signature = signer->sign(package, algorithm).value();
    const auto lines = lines_of(signature);
    ASSERT_EQ(lines.size(), 4u);

    auto changed_package = package;
    // A single flipped bit in the last byte of the package must be enough to fail verification.
    changed_package.back() ^= 0x01;
    EXPECT_FALSE(verify(changed_package, signature, signer->public_key_file()).ok());

    struct Case {
      const char* what;
      std::size_t line;
      std::string replacement;
    };
    const Case cases[] = {
        {"signature", 1, flip_in_base64(lines[1], 20)},
        {"key id in the signature", 1, flip_in_base64(lines[1], 3)},
        {"algorithm", 1, flip_in_base64(lines[1], 1)},
        {"trusted comment", 2, "trusted comment: release tesT"},
        {"global signature", 3, flip_in_base64(lines[3], 5)},
    };
    for (const auto& c : cases) {
      // A fresh copy for each case, so every case differs from the genuine file in one place only.
      auto changed = lines;
      changed[c.line] = c.replacement;
      EXPECT_FALSE(verify(package, join_lines(changed), signer->public_key_file()).ok()) << c.what;
    }
  }
}

TEST_F(MinisignTest, RefusesASignatureOfAnotherKey) {
  const auto signature = other_signer->sign(package).value();
  const auto verified = verify(package, signature, signer->public_key_file());
  ASSERT_FALSE(verified.ok());
  // A valid signature made by the other key must be reported by this exact message.
  EXPECT_EQ(verified.error().message, "signature: made with a different key");

  // The same key id with another key's bytes must not pass either.
  auto key_lines = lines_of(signer->public_key_file());
  auto other_key_lines = lines_of(other_signer->public_key_file());
  auto key = weft::decode_base64(key_lines[1]).value();
  const auto other_key = weft::decode_base64(other_key_lines[1]).value();
  std::copy(other_key.begin() + 10, other_key.end(), key.begin() + 10);
  key_lines[1] = weft::encode_base64(key);
  EXPECT_FALSE(verify(package, signer->sign(package).value(), join_lines(key_lines)).ok());
}

TEST_F(MinisignTest, RefusesMalformedFiles) {
  const auto signature = signer->sign(package).value();
  const auto key = signer->public_key_file();
  const auto signature_lines = lines_of(signature);
  const auto key_lines = lines_of(key);

  // Each bad signature is the genuine file with one structural defect: missing lines, a wrong
  // prefix, non-base64 text, or a truncated base64 line.
  const std::pair<std::string, std::string> bad_signatures[] = {
      {"empty", ""},
      {"three lines", join_lines({signature_lines[0], signature_lines[1], signature_lines[2]})},
      {"no trusted comment prefix", join_lines({signature_lines[0], signature_lines[1], "comment: x", signature_lines[3]})},
      {"not base64", join_lines({signature_lines[0], "RW!!", signature_lines[2], signature_lines[3]})},
      {"short signature line", join_lines({signature_lines[0], signature_lines[1].substr(0, 40), signature_lines[2], signature_lines[3]})},
      {"short global signature", join_lines({signature_lines[0], signature_lines[1], signature_lines[2], signature_lines[3].substr(0, 44)})},
  };
  for (const auto& [what, text] : bad_signatures) {
    EXPECT_FALSE(verify(package, text, key).ok()) << what;
  }

  // Each bad key must be refused both by the parser alone and by the full verification.
  const std::pair<std::string, std::string> bad_keys[] = {
      {"empty", ""},
      {"comment only", join_lines({key_lines[0]})},
      {"no comment prefix", join_lines({"comment: x", key_lines[1]})},
      {"truncated key", join_lines({key_lines[0], key_lines[1].substr(0, 40)})},
      {"legacy algorithm name", join_lines({key_lines[0], flip_in_base64(key_lines[1], 1)})},
  };
  for (const auto& [what, text] : bad_keys) {
    EXPECT_FALSE(weft::parse_minisign_public_key(text).ok()) << what;
    EXPECT_FALSE(verify(package, signature, text).ok()) << what;
  }

  // The configured key and the release's signature are base64 of the files.
  EXPECT_FALSE(weft::verify_update_signature(package, "not base64!", MinisignSigner::as_base64(key)).ok());
  // An undecodable key string fails just as an undecodable signature does.
  EXPECT_FALSE(weft::verify_update_signature(package, MinisignSigner::as_base64(signature), "@@@@").ok());
}

TEST_F(MinisignTest, ReadsTheKeyIdAndKeyOfAPublicKeyFile) {
  const auto key = weft::parse_minisign_public_key(signer->public_key_file());
  ASSERT_TRUE(key.ok()) << key.error().message;
  // Decodes the key file's second line, where the parsed key id must match the bytes from offset 2
  // and the key the bytes from offset 10.
  const auto raw = weft::decode_base64(lines_of(signer->public_key_file())[1]).value();
  EXPECT_TRUE(std::equal(key->key_id.begin(), key->key_id.end(), raw.begin() + 2));
  EXPECT_TRUE(std::equal(key->key.begin(), key->key.end(), raw.begin() + 10));
}

}  // namespace
