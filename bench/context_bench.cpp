#include <benchmark/benchmark.h>

#include "asset_record.h"
#include "build_app_context.h"

namespace {

// The whole start-up configuration: record, policy, settings, access table and grants.
void BM_BuildAppContext(benchmark::State& state) {
  for (auto _ : state) {
    weft::GeneratedContext context = tessivar::build_app_context(tessivar::make_asset_access());
    benchmark::DoNotOptimize(context);
  }
}
BENCHMARK(BM_BuildAppContext)->Unit(benchmark::kMicrosecond);

}  // namespace
