// The program as it starts (the same assembly, configuration and event loop as
// tessivar::start_application), with one addition for bench/startup_bench.py: at the first page
// command that reaches the native handler, it prints "first-message <CLOCK_MONOTONIC in ns>",
// as bench/bare_webview.cpp does at its first message.
#include <time.h>

#include <cstdio>
#include <utility>

#include "app_assembly.h"
#include "dispatch_page_command.h"
#include "weft/native_platform.h"

namespace {

long long monotonic_ns() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

}  // namespace

int main() {
  weft::Platform platform = weft::native_platform();
  weft::Builder builder = tessivar::assemble_application(*platform.services);
  // Page commands reach the handler on the main thread only, so a plain flag will do.
  builder.invoke_handler([answered_once = false](weft::Invocation& call) mutable {
    if (!std::exchange(answered_once, true)) {
      std::printf("first-message %lld\n", monotonic_ns());
      std::fflush(stdout);
    }
    return tessivar::dispatch_page_command(call);
  });
  weft::GeneratedContext context = tessivar::build_context_on_thread();
  weft::Result<weft::App> app = builder.build(std::move(context), std::move(platform));
  if (!app) weft::fatal("Running the application failed: " + app.error().message);
  weft::run_event_loop(std::move(app).value());
}
