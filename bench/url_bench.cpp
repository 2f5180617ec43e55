/*
 * Times weft::parse_url on four fixed inputs, one parse per iteration. Three benchmarks go through
 * parse_each_time, which marks the run as failed if its input does not parse. The relative one
 * resolves a path against a base URL that is parsed once, before timing starts.
 */
#include <benchmark/benchmark.h>

#include <string_view>

#include "weft/url.h"

namespace {

// The input is a string_view over a literal, so every iteration parses the same bytes without
// copying them first. DoNotOptimize keeps the unused result from being optimised away.
void parse_each_time(benchmark::State& state, std::string_view input) {
  for (auto _ : state) {
    weft::Result<weft::Url> url = weft::parse_url(input);
    if (!url.ok()) state.SkipWithError("the URL does not parse");
    benchmark::DoNotOptimize(url);
  }
}

void BM_UrlHttpsWithPathAndQuery(benchmark::State& state) {
  parse_each_time(state, "https://www.example.com/app/photos/2024/album?sort=date&page=3#top");
}
BENCHMARK(BM_UrlHttpsWithPathAndQuery);

void BM_UrlDeepLink(benchmark::State& state) { parse_each_time(state, "tessivar://open/photo?id=1"); }
BENCHMARK(BM_UrlDeepLink);

void BM_UrlIdnHost(benchmark::State& state) {
  parse_each_time(state, "https://b\xC3\xBC\x63her.example/\xC3\xA4rger?q=\xE2\x82\xAC");
}
BENCHMARK(BM_UrlIdnHost);

void BM_UrlRelativeToBase(benchmark::State& state) {
  // unwrap on the base happens outside the timed loop, so only the relative parse and its
  // resolution against the base are measured.
  const weft::Url base = weft::parse_url("https://example.com/a/b/c").unwrap();
  for (auto _ : state) {
    weft::Result<weft::Url> url = weft::parse_url("../d/./e?f", &base);
    benchmark::DoNotOptimize(url);
  }
}
BENCHMARK(BM_UrlRelativeToBase);

}  // namespace
