/*
 * Checks the base64 encoder and decoder in four ways: against the standard padded vectors, over
 * all 256 byte values, against libsodium's original-variant encoder at every length from 0 to 300,
 * and with inputs the decoder has to reject.
 */
#include "weft/base64.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <numeric>

namespace {

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

TEST(Base64, EncodesTheStandardVectorsWithPadding) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [plain, encoded] : cases) {
    EXPECT_EQ(weft::encode_base64(bytes_of(plain)), encoded) << plain;
    const auto decoded = weft::decode_base64(encoded);
    ASSERT_TRUE(decoded.ok()) << encoded;
    EXPECT_EQ(*decoded, bytes_of(plain));
  }
}

TEST(Base64, UsesTheStandardAlphabetForEveryByte) {
  std::vector<std::uint8_t> all(256);
  std::iota(all.begin(), all.end(), 0);
  const std::string text = weft::encode_base64(all);
  // The 256 bytes form 86 started groups of three, so the text must be 4 * 86 = 344 characters,
  // padding included.
  EXPECT_EQ(text.size(), 4 * ((all.size() + 2) / 3));
  EXPECT_NE(text.find('+'), std::string::npos);
  EXPECT_NE(text.find('/'), std::string::npos);
  const auto decoded = weft::decode_base64(text);
  ASSERT_TRUE(decoded.ok());
  EXPECT_EQ(*decoded, all);
}

// Every length's tail, against libsodium's encoder.
TEST(Base64, EncodesAsLibsodiumDoesAtEveryLength) {
  std::vector<std::uint8_t> bytes(300);
  randombytes_buf(bytes.data(), bytes.size());
  for (std::size_t length = 0; length <= bytes.size(); ++length) {
    // sodium_base64_ENCODED_LEN counts the terminating NUL that sodium_bin2base64 writes, so
    // popping it leaves only the text to compare.
    std::string expected(sodium_base64_ENCODED_LEN(length, sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(expected.data(), expected.size(), bytes.data(), length, sodium_base64_VARIANT_ORIGINAL);
    expected.pop_back();
    EXPECT_EQ(weft::encode_base64({bytes.data(), length}), expected) << length;
  }
}

TEST(Base64, DecodingIsStrict) {
  // Each input breaks a rule: missing or excess padding, whitespace, the URL-safe alphabet,
  // nonzero leftover bits before padding ("Zh==", "Zm9="), or a symbol outside the alphabet.
  for (const std::string_view text : {"Zg", "Zg=", "Zm9v\n", " Zm9v", "Zm9v====", "-_8=", "Zh==",
                                      "Zm9=", "Z===", "Zm9v!"}) {
    EXPECT_FALSE(weft::decode_base64(text).ok()) << text;
  }
}

}  // namespace
