#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "access_table.h"
#include "deployment_settings.h"
#include "weft/url.h"

// Every heap allocation of the benchmarks binary is counted here, so that a benchmark can
// report how many a single operation makes. The count costs one relaxed atomic increment.
namespace {
std::atomic<std::uint64_t> heap_allocations{0};

void* counted_allocation(std::size_t size, std::align_val_t alignment = std::align_val_t{alignof(std::max_align_t)}) {
  heap_allocations.fetch_add(1, std::memory_order_relaxed);
  const auto align = static_cast<std::size_t>(alignment);
  void* block = align <= alignof(std::max_align_t)
                    ? std::malloc(size == 0 ? 1 : size)
                    : std::aligned_alloc(align, (std::max<std::size_t>(size, 1) + align - 1) / align * align);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}
}  // namespace

void* operator new(std::size_t size) { return counted_allocation(size); }
void* operator new[](std::size_t size) { return counted_allocation(size); }
void* operator new(std::size_t size, std::align_val_t alignment) { return counted_allocation(size, alignment); }
void* operator new[](std::size_t size, std::align_val_t alignment) { return counted_allocation(size, alignment); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }

namespace {

void BM_BuildAccessTable(benchmark::State& state) {
  for (auto _ : state) {
    weft::AccessTable table = tessivar::build_access_table();
    benchmark::DoNotOptimize(table);
  }
}
BENCHMARK(BM_BuildAccessTable)->Unit(benchmark::kMicrosecond);

const weft::AccessTable& table() {
  static const weft::AccessTable built = tessivar::build_access_table();
  return built;
}

const std::string web_host = tessivar::deployment::web_host;

// A page's address as the core keeps it for its web view: parsed once, when it is shown.
struct Page {
  explicit Page(const std::string& url) : components(weft::UrlComponents(weft::parse_url(url).value())) {}
  weft::CallOrigin origin() const { return {"main", "main", &components, false}; }
  weft::UrlComponents components;
};

// One decision an iteration, each answer checked, and the heap allocations of the decisions
// themselves counted: the counter is read around each call, outside it nothing is counted.
void decide(benchmark::State& state, std::string_view key, const weft::CallOrigin& origin, bool expected) {
  std::uint64_t allocations = 0;
  bool every_answer_right = true;
  for (auto _ : state) {
    const std::uint64_t before = heap_allocations.load(std::memory_order_relaxed);
    const bool allowed = weft::is_command_allowed(table(), key, origin);
    allocations += heap_allocations.load(std::memory_order_relaxed) - before;
    benchmark::DoNotOptimize(allowed);
    every_answer_right = every_answer_right && allowed == expected;
  }
  state.counters["allocations"] = benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
  if (!every_answer_right) state.SkipWithError("a decision gave the wrong answer");
}

double smallest(const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); }
double largest(const std::vector<double>& values) { return *std::max_element(values.begin(), values.end()); }

// Each decision benchmark runs ten times over: median, min and max of the runs are printed.
void repeated(benchmark::internal::Benchmark* benchmark) {
  benchmark->Repetitions(10)
      ->ComputeStatistics("min", smallest)
      ->ComputeStatistics("max", largest)
      ->DisplayAggregatesOnly(true);
}

// The last key of the table, six entries: the local one fails on the page kind, the origin
// entry matches.
void BM_DecideRemotePage(benchmark::State& state) {
  const Page page("https://" + web_host + "/app?platform=linux#x");
  decide(state, "plugin:window|title", page.origin(), true);
}
BENCHMARK(BM_DecideRemotePage)->Apply(repeated);

// The origin entry fails before the subdomain entry matches.
void BM_DecideRemoteSubdomainPage(benchmark::State& state) {
  const Page page("https://www." + web_host + "/");
  decide(state, "cmd_target_url", page.origin(), true);
}
BENCHMARK(BM_DecideRemoteSubdomainPage)->Apply(repeated);

// Refused: every one of the six entries is tried and fails.
void BM_DecideRemotePageOfAnotherOrigin(benchmark::State& state) {
  const Page page("https://evil" + web_host + "/app");
  decide(state, "plugin:window|title", page.origin(), false);
}
BENCHMARK(BM_DecideRemotePageOfAnotherOrigin)->Apply(repeated);

void BM_DecideLocalPage(benchmark::State& state) {
  const weft::CallOrigin origin{"main", "main", nullptr, true};
  decide(state, "cmd_target_url", origin, true);
}
BENCHMARK(BM_DecideLocalPage)->Apply(repeated);

// A key not in the table: the lookup alone.
void BM_DecideAbsentKey(benchmark::State& state) {
  const Page page("https://" + web_host + "/");
  decide(state, "plugin:shell|execute", page.origin(), false);
}
BENCHMARK(BM_DecideAbsentKey)->Apply(repeated);

// The baseline: the same decision as BM_DecideRemotePage with the page's address parsed for
// every call, which is what keeping it with the web view saves.
void BM_DecideRemotePageParsingItsAddress(benchmark::State& state) {
  const std::string url = "https://" + web_host + "/app?platform=linux#x";
  std::uint64_t allocations = 0;
  bool every_answer_right = true;
  for (auto _ : state) {
    const std::uint64_t before = heap_allocations.load(std::memory_order_relaxed);
    const weft::UrlComponents components(weft::parse_url(url).value());
    const bool allowed = weft::is_command_allowed(table(), "plugin:window|title", {"main", "main", &components, false});
    allocations += heap_allocations.load(std::memory_order_relaxed) - before;
    benchmark::DoNotOptimize(allowed);
    every_answer_right = every_answer_right && allowed;
  }
  state.counters["allocations"] = benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
  if (!every_answer_right) state.SkipWithError("a decision gave the wrong answer");
}
BENCHMARK(BM_DecideRemotePageParsingItsAddress)->Apply(repeated);

}  // namespace
