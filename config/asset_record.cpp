/*
 * Serves the embedded web content. `get` looks up the stored Brotli bytes by exact path and
 * decompresses the whole asset. `for_each` passes the stored, still-compressed bytes to the
 * visitor unchanged. `page_hashes` adds a page's own script hashes to the shared ones.
 * `make_asset_access` wraps the built-in record in this interface.
 */
#include "asset_record.h"

#include <brotli/decode.h>

namespace tessivar {
namespace {

// The whole stream must decode, with nothing after its end: a truncated, damaged or padded stream
// yields nothing rather than part of a page.
std::optional<std::vector<std::uint8_t>> decompress(std::span<const std::uint8_t> stored) {
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  // If the decoder cannot be created, the result is nothing, as with a damaged stream.
  if (!decoder) return std::nullopt;

  // The first buffer is a size guess: 1000 stored bytes give 4064. It doubles whenever the decoder
  // asks for more room.
  std::vector<std::uint8_t> out(stored.size() * 4 + 64);
  std::size_t written = 0;
  const std::uint8_t* next_in = stored.data();
  std::size_t available_in = stored.size();
  for (;;) {
    std::uint8_t* next_out = out.data() + written;
    std::size_t available_out = out.size() - written;
    const BrotliDecoderResult result = BrotliDecoderDecompressStream(
        decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    // The decoder moves next_out forward, so the output written so far is recomputed from the
    // space it left unused.
    written = out.size() - available_out;
    switch (result) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        // Input left over after the stream's end means trailing bytes, so the asset is rejected.
        if (available_in != 0) return std::nullopt;
        out.resize(written);
        return out;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        // The resize keeps the bytes already written. next_out is rebuilt from `written` on the
        // next pass, because the resize may move the buffer.
        out.resize(out.size() * 2);
        break;
      // Running out of input before the stream's end means the asset is truncated.
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
      case BROTLI_DECODER_RESULT_ERROR:
        return std::nullopt;
    }
  }
}

}  // namespace

std::optional<std::vector<std::uint8_t>> EmbeddedAssets::get(std::string_view path) const {
  const auto* stored = record_.assets.find(path);
  if (!stored) return std::nullopt;
  return decompress(*stored);
}

void EmbeddedAssets::for_each(
    const std::function<void(std::string_view path, std::span<const std::uint8_t> stored)>& visit)
    const {
  for (const auto& entry : record_.assets.entries()) visit(entry.path, entry.value);
}

std::vector<weft::CspHash> EmbeddedAssets::page_hashes(std::string_view path) const {
  // Shared hashes come first, then the page's own hashes. A path with no entry of its own gets
  // only the shared hashes.
  std::vector<weft::CspHash> hashes(record_.page_independent_hashes.begin(),
                                    record_.page_independent_hashes.end());
  if (const auto* own = record_.script_hashes.find(path)) {
    hashes.insert(hashes.end(), own->begin(), own->end());
  }
  return hashes;
}

std::unique_ptr<weft::AssetAccess> make_asset_access() {
  return std::make_unique<EmbeddedAssets>(embedded_asset_record);
}

}  // namespace tessivar
