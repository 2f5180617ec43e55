// Serving the start page: an exact-path lookup and a full Brotli decompression on every request.
#include <benchmark/benchmark.h>

#include "asset_record.h"

namespace {

// The asset access is made once, outside the timed loop, and each answer's size is summed (zero
// when the path is absent), so the reported rate is the bytes handed back per second.
void BM_GetStartPage(benchmark::State& state) {
  const auto assets = tessivar::make_asset_access();
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto page = assets->get("/index.html");
    bytes += page ? page->size() : 0;
    benchmark::DoNotOptimize(page);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_GetStartPage);

// Times a lookup that finds nothing, with no page to decompress.
void BM_GetAbsentPath(benchmark::State& state) {
  const auto assets = tessivar::make_asset_access();
  for (auto _ : state) benchmark::DoNotOptimize(assets->get("/missing.html"));
}
BENCHMARK(BM_GetAbsentPath);

void BM_PageHashes(benchmark::State& state) {
  const auto assets = tessivar::make_asset_access();
  for (auto _ : state) benchmark::DoNotOptimize(assets->page_hashes("/index.html"));
}
BENCHMARK(BM_PageHashes);

}  // namespace
