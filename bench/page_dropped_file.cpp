// The app's cmd_read_dropped_file of a large file through a real web view and the real bridge,
// beside the same read and base64 in memory:
//
//     page_dropped_file bridge <MiB> | memory <MiB>
//
// bridge: the page awaits __WEFT__.core.invoke("cmd_read_dropped_file", {path}) and checks the
//         length of the text it gets; the app's own page-command handler answers it;
// memory: this process reads the same file whole with the platform's read, then encodes its
//         base64.
//
// One process runs one side: one call to warm up, then three timed. It prints one JSON line with
// the times in milliseconds and the peak resident memory of its own process and (bridge) of the
// web process, in MiB, and (bridge) its own peak before the first call. bench/dropped_file_bench.py runs the sides in pairs on a private display.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_page.h"
#include "dispatch_page_command.h"
#include "process_peak.h"
#include "support/held_file_content.h"
#include "weft/app.h"
#include "weft/assets.h"
#include "weft/base64.h"
#include "weft/context.h"
#include "weft/native_platform.h"
#include "weft/native_services.h"

namespace {

namespace fs = std::filesystem;

constexpr int warm_up_calls = 1;
constexpr int timed_calls = 3;

constexpr char page[] = R"(<!doctype html><meta charset="utf-8"><title>dropped file</title><script>
(async function () {
  const weft = window.__WEFT__;
  const query = new URLSearchParams(location.search);
  const path = query.get("path");
  const length = Number(query.get("length"));
  const calls = Number(query.get("calls"));
  const warmUp = Number(query.get("warm"));
  const times = [];
  let failure = "";
  try {
    for (let i = 0; i < calls; i++) {
      const start = performance.now();
      const text = await weft.core.invoke("cmd_read_dropped_file", { path: path });
      const time = performance.now() - start;
      if (typeof text !== "string" || text.length !== length) {
        throw new Error("an answer of " + (typeof text === "string" ? text.length : typeof text) + ", not " + length);
      }
      if (i >= warmUp) times.push(time);
    }
  } catch (error) {
    failure = String(error);
  }
  weft.core.invoke("report", { report: JSON.stringify({ times: times, failure: failure }) });
})();
</script>)";

// Bytes of every value, so the text is no run of one character; written a chunk at a time, so
// the writing leaves no mark in this process's peak memory.
void write_file(const fs::path& path, std::size_t size) {
  std::ofstream out(path, std::ios::binary);
  std::vector<char> chunk(std::size_t{1} << 20);
  for (std::size_t done = 0; done < size; done += chunk.size()) {
    for (std::size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<char>(((done + i) * 2654435761u) >> 13);
    out.write(chunk.data(), static_cast<std::streamsize>(std::min(chunk.size(), size - done)));
  }
}

void print_report(weft::Json report) {
  report["native_peak_mib"] = bench::own_peak_mib();
  report["web_peak_mib"] = bench::web_process_peak_mib();
  std::printf("%s\n", report.dump().c_str());
  std::fflush(stdout);
}


// The file read whole, then its base64 made.
void run_in_memory(const fs::path& file, std::size_t expected_length) {
  const std::shared_ptr<const weft::PlatformServices> services = weft::native_services();
  weft::Json report = {{"times", weft::Json::array()}, {"failure", ""}};
  for (int i = 0; i < warm_up_calls + timed_calls; ++i) {
    const auto start = std::chrono::steady_clock::now();
    std::string text;
    {
      test_support::HeldFileContent<std::vector<std::uint8_t>> held;
      if (weft::Status read = services->read_whole_file(file, held); !read) {
        report["failure"] = read.error().message;
        break;
      }
      text = weft::encode_base64(held.content);
    }
    const std::chrono::duration<double, std::milli> time = std::chrono::steady_clock::now() - start;
    if (text.size() != expected_length) report["failure"] = "a text of " + std::to_string(text.size());
    if (i >= warm_up_calls) report["times"].push_back(time.count());
  }
  print_report(std::move(report));
}

void run_through_bridge(const fs::path& file, std::size_t expected_length, std::function<void()> clean_up) {
  weft::GeneratedContext context;
  context.assets = std::make_unique<bench::PageFiles>(
      bench::PageFiles::Files{{"/index.html", bench::bytes_of(page)}});
  context.config.identifier = "org.example.dropped-file";
  context.config.with_global_page_api = true;
  context.page_api_scripts = weft::builtin_page_api_scripts();
  weft::WindowSettings window;
  window.url = "index.html?path=" + file.string() + "&length=" + std::to_string(expected_length) +
               "&calls=" + std::to_string(warm_up_calls + timed_calls) + "&warm=" + std::to_string(warm_up_calls);
  context.config.windows.push_back(window);
  bench::grant_to_main_page(context, {"report", "cmd_read_dropped_file"});

  weft::Builder builder;
  // The native process's peak before the first call: what the page and the engine take alone.
  // Page commands reach the handler on the main thread only, so a plain value will do.
  builder.invoke_handler([clean_up, base_peak = 0.0](weft::Invocation& call) mutable {
    if (base_peak == 0) base_peak = bench::own_peak_mib();
    if (call.command() != "report") return tessivar::dispatch_page_command(call);
    weft::Json report = weft::Json::parse(call.text_argument("report").value());
    report["native_base_mib"] = base_peak;
    print_report(std::move(report));
    clean_up();
    call.resolve(nullptr);
    call.app().exit(0);
    return true;
  });
  weft::run_event_loop(builder.build(std::move(context), weft::native_platform()).unwrap());
}

}  // namespace

int main(int argc, char** argv) {
  const std::string side = argc == 3 ? argv[1] : "";
  const long mib = argc == 3 ? std::strtol(argv[2], nullptr, 10) : 0;
  if ((side != "bridge" && side != "memory") || mib <= 0) {
    std::fprintf(stderr, "usage: page_dropped_file bridge | memory <MiB>\n");
    return 2;
  }
  std::string pattern = (fs::temp_directory_path() / "weft-dropped-file-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return 1;
  const fs::path folder = pattern;
  const fs::path file = folder / "dropped.bin";
  const std::size_t size = static_cast<std::size_t>(mib) << 20;
  write_file(file, size);
  const auto clean_up = [folder] {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  };
  if (side == "memory") {
    run_in_memory(file, weft::base64_length(size));
    clean_up();
    return 0;
  }
  run_through_bridge(file, weft::base64_length(size), clean_up);
}
