// The program as it starts (the same assembly, configuration and event loop as
// tessivar::start_application), marked for bench/startup_bench.py: it prints
// "mark <name> <CLOCK_MONOTONIC in ns>" as it enters main, once the configuration is built, once
// the application is built, as the setup step starts and ends (the window exists by then), and at
// the first page command that reaches the native handler ("first-message"), as
// bench/bare_webview.cpp marks its own steps.
#include <time.h>

#include <cstdio>
#include <utility>

#include "app_assembly.h"
#include "dispatch_page_command.h"
#include "setup_app.h"
#include "weft/native_platform.h"

namespace {

void mark(const char* name) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  std::printf("mark %s %lld\n", name, static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
  std::fflush(stdout);
}

}  // namespace

int main() {
  mark("main");
  weft::Platform platform = weft::native_platform();
  weft::Builder builder = tessivar::assemble_application(*platform.services);
  builder.setup([](const weft::AppHandle& app) {
    mark("setup");
    weft::Status status = tessivar::setup_app(app);
    mark("setup-done");
    return status;
  });
  // Page commands reach the handler on the main thread only, so a plain flag will do.
  builder.invoke_handler([answered_once = false](weft::Invocation& call) mutable {
    if (!std::exchange(answered_once, true)) mark("first-message");
    return tessivar::dispatch_page_command(call);
  });
  weft::GeneratedContext context = tessivar::build_context_on_thread();
  mark("context");
  weft::Result<weft::App> app = builder.build(std::move(context), std::move(platform));
  if (!app) weft::fatal("Running the application failed: " + app.error().message);
  mark("built");
  weft::run_event_loop(std::move(app).value());
}
