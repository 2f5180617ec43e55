/*
 * Checks the asset record built into the program. The start page must decompress to exactly the
 * build's copy, be the only entry, be found only by its exact path, and carry a script hash equal
 * to the hash of its inline script. The StoredStream fixture wraps hand-made tables in an
 * AssetRecord and reads them through EmbeddedAssets, showing that Brotli streams of any size
 * decode and that damaged streams yield nothing. The last two tests use small explicit tables to
 * check the order of page hashes and the sorted path lookup.
 */
#include "asset_record.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>
#include <sodium.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using tessivar::AssetRecord;
using tessivar::AssetTable;
using tessivar::EmbeddedAssets;
using tessivar::ScriptHashTable;

// The page exactly as the build substituted and embedded it.
std::string served_page() {
  // The file is read in binary, so the comparison is byte for byte, line endings included.
  std::ifstream in(TESSIVAR_BINARY_DIR "/generated/dist/index.html", std::ios::binary);
  // A missing file also yields an empty string, so the equality checks that follow fail as well.
  EXPECT_TRUE(in) << "the build's copy of the start page is missing";
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string text_of(const std::vector<std::uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

std::string inline_script_of(const std::string& page) {
  const auto begin = page.find("<script>");
  const auto end = page.find("</script>");
  EXPECT_NE(begin, std::string::npos);
  EXPECT_NE(end, std::string::npos);
  // 8 is the length of <script>, so the result is the text between the first opening tag and the
  // first closing tag.
  return page.substr(begin + 8, end - begin - 8);
}

// Returns the SHA-256 digest in standard padded base64, the form a CSP hash source uses.
std::string base64_sha256(const std::string& text) {
  EXPECT_GE(sodium_init(), 0);
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  char base64[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(base64, sizeof base64, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
  // sodium_bin2base64 ends the text with a NUL, so the array converts straight to a string.
  return base64;
}

TEST(AssetRecord, ServesTheStartPageAsBuilt) {
  const auto assets = tessivar::make_asset_access();
  const auto page = assets->get("/index.html");
  ASSERT_TRUE(page.has_value());
  EXPECT_EQ(text_of(*page), served_page());
  // The deployment's host took the place of the placeholder.
  EXPECT_EQ(text_of(*page).find("@TESSIVAR_WEB_HOST@"), std::string::npos);
  // Unlike the host, the style nonce placeholder is still present in what is served.
  EXPECT_NE(text_of(*page).find("__WEFT_STYLE_NONCE__"), std::string::npos);
}

TEST(AssetRecord, HoldsOneCompressedEntry) {
  const auto assets = tessivar::make_asset_access();
  std::vector<std::string> paths;
  std::size_t stored_size = 0;
  assets->for_each([&](std::string_view path, std::span<const std::uint8_t> stored) {
    paths.emplace_back(path);
    stored_size = stored.size();
  });
  EXPECT_EQ(paths, std::vector<std::string>{"/index.html"});
  EXPECT_GT(stored_size, 0u);
  // A stored size under half the page's size shows the entry is kept compressed rather than raw.
  EXPECT_LT(stored_size, served_page().size() / 2);
}

TEST(AssetRecord, FindsOnlyTheExactPath) {
  const auto assets = tessivar::make_asset_access();
  // Near misses of /index.html. The explicit lengths keep the embedded NUL bytes inside those two
  // strings. None of these paths may find the page or any hashes.
  const std::string absent[] = {
      "index.html",   "/",           "",
      "/index.html/", "/INDEX.HTML", "/index.htm",
      "//index.html", "/index.html?x", std::string("/index.html\0", 12),
      std::string("/index\0html", 11), "/" + std::string(100000, 'a'),
  };
  for (const std::string& path : absent) {
    EXPECT_FALSE(assets->get(path).has_value()) << path.substr(0, 40);
    EXPECT_TRUE(assets->page_hashes(path).empty()) << path.substr(0, 40);
  }
}

TEST(AssetRecord, ScriptHashMatchesTheInlineScript) {
  const auto assets = tessivar::make_asset_access();
  const auto hashes = assets->page_hashes("/index.html");
  ASSERT_EQ(hashes.size(), 1u);
  EXPECT_EQ(hashes[0].kind, weft::CspHash::Kind::script);
  // 53 = 8 for the opening quote and sha256- + 44 base64 characters for a 32-byte digest + 1 for
  // the closing quote.
  EXPECT_EQ(hashes[0].text.size(), 53u);
  EXPECT_EQ(hashes[0].text, "'sha256-" + base64_sha256(inline_script_of(served_page())) + "'");
  // The hashed text begins with the line break after the tag and keeps its indentation.
  EXPECT_EQ(inline_script_of(served_page()).substr(0, 1), "\n");
}

// A record over explicit tables, to see how damaged or unusual stored streams are answered.
class StoredStream : public ::testing::Test {
 protected:
  static std::vector<std::uint8_t> compressed(const std::string& text) {
    // The buffer is sized to the encoder's worst-case bound plus slack, then cut down to the size
    // the encoder reports it wrote.
    std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(text.size()) + 16);
    std::size_t size = out.size();
    EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, text.size(),
                                      reinterpret_cast<const std::uint8_t*>(text.data()), &size,
                                      out.data()));
    out.resize(size);
    return out;
  }

  // Builds a record holding only /page.html with the given bytes and one global style hash, and
  // reads it back through EmbeddedAssets.
  std::optional<std::vector<std::uint8_t>> get_stored(std::span<const std::uint8_t> stored) {
    const AssetTable::Entry entries[] = {{"/page.html", stored}};
    const weft::CspHash global[] = {{weft::CspHash::Kind::style, "'sha256-global'"}};
    const AssetRecord record{AssetTable(entries), global, ScriptHashTable({})};
    return EmbeddedAssets(record).get("/page.html");
  }
};

TEST_F(StoredStream, DecodesEveryIntactStream) {
  // Larger than any first guess at the output size, so the buffer has to grow.
  std::string large;
  // Values below 10007, each with up to five digits and a comma, over 20000 entries: roughly 100
  // KB of text.
  for (int i = 0; i < 20000; ++i) large += std::to_string(i * 7919 % 10007) + ",";
  // Empty text has a valid stream of its own. It must decode to an empty page, not to nullopt.
  for (const std::string& text : {std::string(), std::string("x"), large}) {
    const auto stored = compressed(text);
    const auto got = get_stored(stored);
    ASSERT_TRUE(got.has_value()) << text.size();
    EXPECT_EQ(text_of(*got), text);
  }
}

TEST_F(StoredStream, DamagedStreamsYieldNothing) {
  // Starting from one intact stream: cut in half, one byte appended, the first byte flipped, no
  // bytes at all, and 64 bytes of 0xff. Each must give nullopt rather than partial or wrong
  // output.
  const auto intact = compressed(served_page());
  auto truncated = intact;
  truncated.resize(intact.size() / 2);
  auto trailing = intact;
  trailing.push_back(0);
  auto corrupted = intact;
  corrupted[0] ^= 0xff;
  const std::vector<std::uint8_t> nothing;
  const std::vector<std::uint8_t> garbage(64, 0xff);
  for (const auto& stored : {truncated, trailing, corrupted, nothing, garbage}) {
    EXPECT_FALSE(get_stored(stored).has_value()) << stored.size();
  }
}

// Global hashes come before the page's own. A page without an entry of its own still gets the
// global ones.
TEST(AssetRecordHashes, PageIndependentHashesComeFirst) {
  const weft::CspHash global[] = {{weft::CspHash::Kind::style, "'sha256-global'"}};
  const weft::CspHash own[] = {{weft::CspHash::Kind::script, "'sha256-own'"}};
  const ScriptHashTable::Entry pages[] = {{"/a.html", own}};
  const AssetRecord record{AssetTable({}), global, ScriptHashTable(pages)};
  const EmbeddedAssets assets(record);

  const auto for_page = assets.page_hashes("/a.html");
  ASSERT_EQ(for_page.size(), 2u);
  EXPECT_EQ(for_page[0].text, "'sha256-global'");
  EXPECT_EQ(for_page[1].text, "'sha256-own'");
  const auto elsewhere = assets.page_hashes("/b.html");
  ASSERT_EQ(elsewhere.size(), 1u);
  EXPECT_EQ(elsewhere[0].text, "'sha256-global'");
}

TEST(StaticPathMap, FindsEachOfManySortedPaths) {
  // The entries are in byte order: /a/b sorts before /ab because '/' sorts before 'b'.
  const AssetTable::Entry entries[] = {{"/a", {}}, {"/a/b", {}}, {"/ab", {}}, {"/b", {}}};
  const AssetTable table(entries);
  for (const auto& entry : entries) {
    // find must return the address of the stored value itself, not a copy.
    EXPECT_EQ(table.find(entry.path), &entry.value) << entry.path;
  }
  for (const char* path : {"", "/", "/a/", "/aa", "/c", "a"}) {
    EXPECT_EQ(table.find(path), nullptr) << path;
  }
}

}  // namespace
