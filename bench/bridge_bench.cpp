// The round trip of one page call through the command bridge on the headless backend: message
// parsing, key check, access check, dispatch, answer and reply text.
#include <benchmark/benchmark.h>

#include "weft/app.h"
#include "weft/context.h"
#include "weft/native_services.h"
#include "weft/testing/headless.h"

namespace {

weft::GeneratedContext bench_context() {
  weft::GeneratedContext context;
  context.config.windows.push_back(weft::WindowSettings{});
  weft::CommandGrant grant;
  grant.context = weft::LocalContext{};
  grant.windows.push_back(weft::compile_glob_pattern("main").unwrap());
  (void)weft::insert_command_grants(context.access_table.allowed_commands, "echo", {grant});
  return context;
}

void BM_InvokeRoundTrip(benchmark::State& state) {
  weft::Builder builder;
  builder.invoke_handler([](weft::Invocation& call) {
    call.resolve(call.args());
    return true;
  });
  weft::App app = builder.build(bench_context(), weft::testing::headless_platform(weft::native_services())).unwrap();
  weft::testing::HeadlessBackend& backend = weft::testing::headless(app);
  backend.start();
  const weft::Json args = {{"path", "/home/user/Pictures/photo.jpg"}, {"folder", nullptr}};
  for (auto _ : state) {
    weft::Result<weft::Json> answer = backend.invoke("main", "weft://localhost/index.html", "echo", args);
    benchmark::DoNotOptimize(answer);
  }
}
BENCHMARK(BM_InvokeRoundTrip);

}  // namespace
