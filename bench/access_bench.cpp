#include <string>

#include <benchmark/benchmark.h>

#include "access_table.h"
#include "deployment_settings.h"

namespace {

void BM_BuildAccessTable(benchmark::State& state) {
  for (auto _ : state) {
    weft::AccessTable table = tessivar::build_access_table();
    benchmark::DoNotOptimize(table);
  }
}
BENCHMARK(BM_BuildAccessTable)->Unit(benchmark::kMicrosecond);

// A granted key from a page of the web origin: one map lookup, the page URL parsed once (the
// one cost that allocates), then precompiled patterns.
void BM_DecideGrantedRemote(benchmark::State& state) {
  const weft::AccessTable table = tessivar::build_access_table();
  const std::string url = std::string("https://") + tessivar::deployment::web_host + "/app?platform=linux#x";
  const weft::CallOrigin origin{"main", "main", url, false};
  for (auto _ : state) benchmark::DoNotOptimize(weft::is_command_allowed(table, "plugin:window|title", origin));
}
BENCHMARK(BM_DecideGrantedRemote);

// The parse alone, for comparison with the decision above.
void BM_ParsePageUrl(benchmark::State& state) {
  const std::string url = std::string("https://") + tessivar::deployment::web_host + "/app?platform=linux#x";
  for (auto _ : state) benchmark::DoNotOptimize(weft::parse_url(url));
}
BENCHMARK(BM_ParsePageUrl);

// A granted key from a subdomain page: the origin entry fails before the subdomain one matches.
void BM_DecideGrantedSubdomain(benchmark::State& state) {
  const weft::AccessTable table = tessivar::build_access_table();
  const std::string url = std::string("https://www.") + tessivar::deployment::web_host + "/";
  const weft::CallOrigin origin{"main", "main", url, false};
  for (auto _ : state) benchmark::DoNotOptimize(weft::is_command_allowed(table, "cmd_target_url", origin));
}
BENCHMARK(BM_DecideGrantedSubdomain);

void BM_DecideGrantedLocal(benchmark::State& state) {
  const weft::AccessTable table = tessivar::build_access_table();
  const weft::CallOrigin origin{"main", "main", "weft://localhost/", true};
  for (auto _ : state) benchmark::DoNotOptimize(weft::is_command_allowed(table, "cmd_target_url", origin));
}
BENCHMARK(BM_DecideGrantedLocal);

// A key not in the table: the lookup alone, the page URL never parsed.
void BM_DecideAbsentKey(benchmark::State& state) {
  const weft::AccessTable table = tessivar::build_access_table();
  const std::string url = std::string("https://") + tessivar::deployment::web_host + "/";
  const weft::CallOrigin origin{"main", "main", url, false};
  for (auto _ : state) benchmark::DoNotOptimize(weft::is_command_allowed(table, "plugin:shell|execute", origin));
}
BENCHMARK(BM_DecideAbsentKey);

}  // namespace
