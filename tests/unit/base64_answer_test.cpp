// The base64 answer that the bridge writes straight into its reply while a file is read.
#include <gtest/gtest.h>
#include <sodium.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "weft/base64.h"
#include "weft/base64_answer.h"
#include "weft/json.h"

namespace {

std::string reply_of(std::string_view text) { return R"({"ok":true,"value":")" + std::string(text) + R"("})"; }

// The bytes split at `first` and `second` (first <= second), so that each piece may end inside a
// group of three; the size told beforehand may be right, too small or too large.
std::string answer_in_pieces(const std::vector<std::uint8_t>& bytes, std::size_t first, std::size_t second,
                             std::uint64_t told_size) {
  weft::Base64Answer answer;
  EXPECT_TRUE(answer.expect_size(told_size).ok());
  const std::span<const std::uint8_t> all(bytes);
  EXPECT_TRUE(answer.take(all.subspan(0, first)).ok());
  EXPECT_TRUE(answer.take(all.subspan(first, second - first)).ok());
  EXPECT_TRUE(answer.take(all.subspan(second)).ok());
  return weft::detail::finish_reply(std::move(answer));
}

TEST(Base64Answer, PiecesSplitAnywhereMakeTheTextOfTheirBytesAsOne) {
  std::vector<std::uint8_t> bytes(11);
  randombytes_buf(bytes.data(), bytes.size());
  for (std::size_t length = 0; length <= bytes.size(); ++length) {
    const std::vector<std::uint8_t> content(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
    const std::string expected = reply_of(weft::encode_base64(content));
    for (std::size_t first = 0; first <= length; ++first) {
      for (std::size_t second = first; second <= length; ++second) {
        for (const std::uint64_t told : {std::uint64_t{length}, std::uint64_t{0}, std::uint64_t{length + 7}}) {
          EXPECT_EQ(answer_in_pieces(content, first, second, told), expected)
              << length << " bytes split at " << first << " and " << second << ", told " << told;
        }
      }
    }
  }
}

TEST(Base64Answer, TheReplyIsJsonWhoseValueIsTheText) {
  std::vector<std::uint8_t> bytes(100000);
  randombytes_buf(bytes.data(), bytes.size());
  const weft::Json reply = weft::Json::parse(answer_in_pieces(bytes, 4096, 65537, bytes.size()));
  EXPECT_EQ(reply, (weft::Json{{"ok", true}, {"value", weft::encode_base64(bytes)}}));
}

TEST(Base64Answer, ASizeWhoseTextCannotBeHeldIsOutOfMemory) {
  weft::Base64Answer answer;
  const weft::Status status = answer.expect_size(std::numeric_limits<std::uint64_t>::max());
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().message, "out of memory");
}

}  // namespace
