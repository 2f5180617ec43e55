// Reading a dropped file and encoding it in base64 as it is read, into the reply, as the page's
// read command does.
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <sodium.h>

#include "page_commands.h"
#include "weft/app.h"
#include "weft/base64.h"
#include "weft/base64_answer.h"
#include "weft/context.h"
#include "weft/testing/headless.h"
#include "weft/native_services.h"

namespace {

namespace fs = std::filesystem;

// A file of the given size in its own temporary folder, removed at the end of the benchmark.
class BenchFile {
 public:
  explicit BenchFile(std::size_t size) {
    std::string pattern = (fs::temp_directory_path() / "weft-read-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    folder_ = pattern;
    std::vector<char> chunk(1 << 20);
    for (std::size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<char>(i * 131 + 7);
    std::ofstream out(path(), std::ios::binary);
    for (std::size_t written = 0; written < size; written += chunk.size()) {
      out.write(chunk.data(), static_cast<std::streamsize>(std::min(chunk.size(), size - written)));
    }
  }
  ~BenchFile() {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  fs::path path() const { return folder_ / "dropped.bin"; }

 private:
  fs::path folder_;
};

double peak_resident_mib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_ReadDroppedFileAsBase64(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0)) << 20;
  const BenchFile file(size);
  const auto services = weft::native_services();
  for (auto _ : state) {
    weft::Base64Answer answer;
    if (weft::Status read = services->read_whole_file(file.path(), answer); !read) {
      state.SkipWithError(read.error().message.c_str());
      return;
    }
    std::string reply = weft::detail::finish_reply(std::move(answer));
    benchmark::DoNotOptimize(reply.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
  state.counters["file_MiB"] = static_cast<double>(state.range(0));
  // Process-wide high-water mark: the sizes run in ascending order, so it belongs to this one.
  state.counters["peak_rss_MiB"] = peak_resident_mib();
}
BENCHMARK(BM_ReadDroppedFileAsBase64)->Arg(1)->Arg(64)->Arg(512)->Unit(benchmark::kMillisecond);

// The baselines: the same bytes already in memory, encoded by this encoder and by libsodium's
// constant-time one.
void BM_EncodeInMemory(benchmark::State& state) {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(state.range(0)) << 20);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 131 + 7);
  const bool sodium = state.range(1) != 0;
  for (auto _ : state) {
    if (sodium) {
      std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
      sodium_bin2base64(text.data(), text.size(), bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
      benchmark::DoNotOptimize(text.data());
    } else {
      std::string text = weft::encode_base64(bytes);
      benchmark::DoNotOptimize(text.data());
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
  state.SetLabel(sodium ? "libsodium" : "weft");
}
BENCHMARK(BM_EncodeInMemory)->Args({256, 0})->Args({256, 1})->Unit(benchmark::kMillisecond);

// The page command itself through the command bridge (headless backend): read, encode into the
// reply, reply text handed over; the figure includes the headless backend's own parse of the
// reply, as a test reads it, which a web view does not do natively.
void BM_ReadDroppedFileThroughBridge(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0)) << 20;
  const BenchFile file(size);
  weft::GeneratedContext context;
  context.config.windows.push_back(weft::WindowSettings{});
  weft::CommandGrant grant;
  grant.context = weft::LocalContext{};
  grant.windows.push_back(weft::compile_glob_pattern("main").unwrap());
  (void)weft::insert_command_grants(context.access_table.allowed_commands, "cmd_read_dropped_file", {grant});
  weft::Builder builder;
  builder.invoke_handler([](weft::Invocation& call) {
    tessivar::cmd_read_dropped_file(call);
    return true;
  });
  weft::App app = builder.build(std::move(context), weft::testing::headless_platform(weft::native_services())).unwrap();
  weft::testing::HeadlessBackend& backend = weft::testing::headless(app);
  backend.start();
  const weft::Json args = {{"path", file.path().string()}};
  for (auto _ : state) {
    weft::Result<weft::Json> answer = backend.invoke("main", "weft://localhost/index.html",
                                                     "cmd_read_dropped_file", args);
    if (!answer) {
      state.SkipWithError(answer.error().message.c_str());
      return;
    }
    benchmark::DoNotOptimize(answer);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
  state.counters["peak_rss_MiB"] = peak_resident_mib();
}
BENCHMARK(BM_ReadDroppedFileThroughBridge)->Arg(256)->Unit(benchmark::kMillisecond);

}  // namespace
