// Build-time generator of the asset record: stores each page Brotli-compressed and computes the
// content-security-policy hash of each of its inline scripts, written out as constant C++ tables.
//
//   embed_assets <output.cpp> <asset path>=<file> [<asset path>=<file> ...]

#include <brotli/encode.h>
#include <sodium.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

// path is the asset path, beginning with "/". text is the file as read, and stored is its Brotli
// form. script_hashes holds one policy expression per inline script, in page order.
struct Page {
  std::string path;
  std::string text;
  std::vector<std::uint8_t> stored;
  std::vector<std::string> script_hashes;
};

// nullopt only when the file cannot be opened; otherwise the text is every byte the stream yields.
std::optional<std::string> read_file(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::optional<std::vector<std::uint8_t>> compress(std::string_view text) {
  // The buffer is sized to Brotli's upper bound for any input of this length, so one call always
  // has room. size goes in as the capacity and comes back as the length used.
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(text.size()));
  std::size_t size = out.size();
  // Maximum quality gives the smallest stored form, at the cost of build time.
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT,
                             text.size(), reinterpret_cast<const std::uint8_t*>(text.data()),
                             &size, out.data())) {
    return std::nullopt;
  }
  // Shrinks the buffer to the bytes the encoder actually wrote.
  out.resize(size);
  return out;
}

// "'sha256-<base64 digest>'": the source expression the policy admits the script by.
std::string script_hash(std::string_view script) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(script.data()),
                     script.size());
  // The encoded length includes the terminating NUL: 32 digest bytes give 44 characters plus the
  // NUL. That NUL ends the std::string built below.
  char base64[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES,
                                        sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(base64, sizeof base64, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
  return "'sha256-" + std::string(base64) + "'";
}

// The hashed text is everything between a bare <script> tag and its closing tag, line breaks and
// indentation included, exactly as the browser hashes it. Scripts with attributes (src=...) are
// not inline scripts of this kind and the page has none.
std::optional<std::vector<std::string>> inline_script_hashes(std::string_view page) {
  constexpr std::string_view open = "<script>";
  constexpr std::string_view close = "</script>";
  std::vector<std::string> hashes;
  // Each search resumes after the previous closing tag, so a closing tag is never taken as part of
  // the next script.
  for (std::size_t at = page.find(open); at != std::string_view::npos; at = page.find(open, at)) {
    const std::size_t begin = at + open.size();
    const std::size_t end = page.find(close, begin);
    // An unclosed script fails the whole page rather than hashing to the end of the text.
    if (end == std::string_view::npos) return std::nullopt;
    hashes.push_back(script_hash(page.substr(begin, end - begin)));
    // A script with nothing between the tags, <script></script>, gets the hash of the empty
    // string.
    at = end + close.size();
  }
  return hashes;
}

// A C++ string literal for any bytes: octal escapes cannot run into the next character.
std::string literal(std::string_view text) {
  std::string out = "\"";
  for (const unsigned char c : text) {
    // Printable ASCII passes through, except the quote, the backslash and '?'. Escaping '?' means
    // no trigraph sequence can form.
    if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\' && c != '?') {
      out += static_cast<char>(c);
    } else {
      char escaped[6];
      // The escape always has three octal digits, so byte 0x0a becomes \012. An octal escape stops
      // after three digits, so a digit that follows is not absorbed into it; six bytes hold the
      // backslash, the three digits and the NUL.
      std::snprintf(escaped, sizeof escaped, "\\%03o", c);
      out += escaped;
    }
  }
  return out + "\"";
}

// Emits one stored_i array per page, and a script_hashes_i array only for pages that have scripts.
// It then writes the two tables in page order; the index i ties each table row to its arrays, so
// both tables keep the sorted order.
std::string generate(const std::vector<Page>& pages) {
  std::ostringstream out;
  out << "// Generated at build time by tools/embed_assets from the page directory: edit the pages,\n"
         "// not this file.\n"
         "#include <array>\n\n"
         "#include \"asset_record.h\"\n\n"
         "namespace tessivar {\n"
         "namespace {\n\n";
  // This count sizes the second std::array, so it must equal the number of rows written by the
  // last loop, which skips the same pages.
  std::size_t pages_with_scripts = 0;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const Page& page = pages[i];
    out << "// " << page.path << ": " << page.text.size() << " bytes, stored in "
        << page.stored.size() << "\n";
    out << "constexpr std::uint8_t stored_" << i << "[] = {";
    for (std::size_t b = 0; b < page.stored.size(); ++b) {
      // Sixteen bytes per line, each followed by a comma; a trailing comma is allowed inside
      // braces.
      out << (b % 16 == 0 ? "\n    " : " ");
      char hex[6];
      std::snprintf(hex, sizeof hex, "0x%02x,", page.stored[b]);
      out << hex;
    }
    out << "\n};\n";
    if (!page.script_hashes.empty()) {
      ++pages_with_scripts;
      out << "constexpr weft::CspHash script_hashes_" << i << "[] = {\n";
      for (const std::string& hash : page.script_hashes) {
        out << "    {weft::CspHash::Kind::script, " << literal(hash) << "},\n";
      }
      out << "};\n";
    }
    out << "\n";
  }

  out << "constexpr std::array<AssetTable::Entry, " << pages.size() << "> asset_entries{{\n";
  for (std::size_t i = 0; i < pages.size(); ++i) {
    out << "    {" << literal(pages[i].path) << ", stored_" << i << "},\n";
  }
  out << "}};\n\n";
  out << "constexpr std::array<ScriptHashTable::Entry, " << pages_with_scripts
      << "> script_hash_entries{{\n";
  for (std::size_t i = 0; i < pages.size(); ++i) {
    if (pages[i].script_hashes.empty()) continue;
    out << "    {" << literal(pages[i].path) << ", script_hashes_" << i << "},\n";
  }
  // The record is constinit, so it is built at compile time from the two tables, with an empty
  // member between them.
  out << "}};\n\n"
         "}  // namespace\n\n"
         "constinit const AssetRecord embedded_asset_record{\n"
         "    AssetTable(asset_entries), {}, ScriptHashTable(script_hash_entries)};\n\n"
         "}  // namespace tessivar\n";
  return out.str();
}

int fail(const std::string& message) {
  std::cerr << "embed_assets: " << message << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  // At least the output file and one asset are required.
  if (argc < 3) return fail("usage: embed_assets <output.cpp> <asset path>=<file>...");
  // libsodium must be initialized before any hashing.
  if (sodium_init() < 0) return fail("libsodium cannot start");

  std::vector<Page> pages;
  for (int i = 2; i < argc; ++i) {
    const std::string_view argument = argv[i];
    const std::size_t equals = argument.find('=');
    // The argument is split at its first '=', so a file name may itself contain '='. substr(0, 1)
    // on an argument without a leading '/' gives text other than "/", and that argument is
    // refused.
    if (equals == std::string_view::npos || argument.substr(0, 1) != "/") {
      return fail("expected <asset path>=<file> with a path that begins with \"/\": " +
                  std::string(argument));
    }
    Page page;
    page.path = argument.substr(0, equals);
    const std::string file(argument.substr(equals + 1));
    // Each page is read, compressed and scanned before the next argument. The first failure exits
    // with code 1.
    auto text = read_file(file);
    if (!text) return fail("cannot read " + file);
    page.text = std::move(*text);
    auto stored = compress(page.text);
    if (!stored) return fail("cannot compress " + file);
    page.stored = std::move(*stored);
    auto hashes = inline_script_hashes(page.text);
    if (!hashes) return fail(file + ": a <script> element is not closed");
    page.script_hashes = std::move(*hashes);
    pages.push_back(std::move(page));
  }
  // Lookups are binary searches over the paths in byte order.
  std::sort(pages.begin(), pages.end(),
            [](const Page& a, const Page& b) { return a.path < b.path; });
  // After sorting, any duplicate paths are neighbours, so one pass over adjacent pairs finds them.
  for (std::size_t i = 1; i < pages.size(); ++i) {
    if (pages[i].path == pages[i - 1].path) return fail("asset path given twice: " + pages[i].path);
  }

  // The output is opened only once every input has succeeded, so an earlier failure leaves any
  // existing output untouched.
  const std::string output = argv[1];
  std::ofstream out(output, std::ios::binary | std::ios::trunc);
  out << generate(pages);
  out.close();
  // Closing flushes the stream, so the check catches a failed open as well as a failed write.
  if (!out) return fail("cannot write " + output);
  return 0;
}
