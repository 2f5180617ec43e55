// The fs facility: one scope check, and 64 MiB read and written through the native bridge
// (message parse, grants, scope, the file, the reply) beside the plain system calls on the same
// file. The page-side half (the engine's transport) is the bridge benchmarks' to measure.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "access_table.h"
#include "weft/app.h"
#include "weft/base64.h"
#include "weft/context.h"
#include "weft/facilities.h"
#include "weft/fs_scope.h"
#include "weft/native_services.h"
#include "weft/testing/headless.h"

namespace {

namespace fs = std::filesystem;

// 64 << 20 = 67,108,864 bytes, the size of the file written by FsApp and the figure each read's
// answer is checked against and each throughput is multiplied by.
constexpr std::size_t file_bytes = std::size_t{64} << 20;

// Only "$DOWNLOAD" resolves; any other variable yields nullopt. at("fs") throws std::out_of_range
// if the built table has no global fs scope, and the scope is built once, so the loop times check
// alone.
void BM_FsScopeCheck(benchmark::State& state) {
  const weft::AccessTable table = tessivar::build_access_table();
  const auto lookup = [](std::string_view variable) -> std::optional<fs::path> {
    if (variable == "$DOWNLOAD") return fs::path("/home/user/Downloads");
    return std::nullopt;
  };
  const auto scope = weft::FsScope::from_global_scope(table.global_scopes.at("fs"), lookup).value();
  const fs::path path = "/home/user/Downloads/photos/2026/holiday/img_0001.jpg";
  for (auto _ : state) benchmark::DoNotOptimize(scope->check(path, weft::FsAccess::read));
}
BENCHMARK(BM_FsScopeCheck);

// An application on the headless backend with the fs facility, HOME in a scratch folder.
struct FsApp {
  // mkdtemp fills in the XXXXXX of pattern in place, which is why its own buffer is passed; on
  // failure the process aborts. HOME is pointed at the scratch folder and XDG_CONFIG_HOME removed
  // before the app is built, so the environment it reads names that folder.
  FsApp() {
    std::string pattern = (fs::temp_directory_path() / "weft-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    home = pattern;
    setenv("HOME", home.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    fs::create_directories(home / "Downloads");
    file = home / "Downloads/big.bin";
    // The 64 MiB file is written once, in the constructor, so no benchmark's timing includes
    // making it.
    std::vector<char> bytes(file_bytes, 'x');
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));

    weft::GeneratedContext context;
    context.config.product_name = "Bench";
    context.config.version = "1.0.0";
    context.config.identifier = "org.example.bench";
    context.config.windows.push_back(weft::WindowSettings{});
    context.config.with_global_page_api = true;
    context.package_info.name = "Bench";
    context.package_info.version = weft::parse_semver("1.0.0").unwrap();
    // The app's own access table, so the grants and the fs scope checked are the real ones.
    context.access_table = tessivar::build_access_table();
    weft::Builder builder;
    builder.add_plugin(weft::facilities::fs());
    // Held in an optional so that the destructor can end the app before the folder it works in is
    // removed.
    app.emplace(builder.build(std::move(context), weft::testing::headless_platform(weft::native_services())).unwrap());
    backend = &weft::testing::headless(*app);
    backend->start();
  }
  ~FsApp() {
    // The app goes first, then the folder; the order is kept so the app is gone before its files
    // are.
    app.reset();
    fs::remove_all(home);
  }
  fs::path home;
  fs::path file;
  std::optional<weft::App> app;
  weft::testing::HeadlessBackend* backend = nullptr;
};

void BM_ReadFile64MiBThroughBridge(benchmark::State& state) {
  FsApp bench;
  const weft::Json args{{"path", bench.file.string()}};
  for (auto _ : state) {
    auto bytes = bench.backend->invoke_for_bytes("main", "weft://localhost/index.html", "plugin:fs|read_file", args);
    if (!bytes || bytes->size() != file_bytes) state.SkipWithError("read_file failed");
    benchmark::DoNotOptimize(bytes);
  }
  // Bytes processed are iterations times the file size: ten iterations report 640 MiB.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file_bytes));
}
// Real time, not the CPU time of the benchmark thread, so waiting on the disk and work on other
// threads are counted.
BENCHMARK(BM_ReadFile64MiBThroughBridge)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadFile64MiBPlainRead(benchmark::State& state) {
  FsApp bench;
  for (auto _ : state) {
    // A fresh 64 MiB buffer an iteration, so its allocation is timed too.
    std::vector<std::uint8_t> bytes(file_bytes);
    const int fd = ::open(bench.file.c_str(), O_RDONLY | O_CLOEXEC);
    std::size_t filled = 0;
    // read may return fewer bytes than asked, so it is repeated until the buffer is full; 0 at end
    // of file or -1 on error ends the loop early.
    while (filled < bytes.size()) {
      const ssize_t count = ::read(fd, bytes.data() + filled, bytes.size() - filled);
      if (count <= 0) break;
      filled += static_cast<std::size_t>(count);
    }
    ::close(fd);
    benchmark::DoNotOptimize(bytes);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file_bytes));
}
BENCHMARK(BM_ReadFile64MiBPlainRead)->Unit(benchmark::kMillisecond)->UseRealTime();

// The page sends bytes as the bridge's base64 marker; the write is the atomic one (a new file,
// fsync, rename).
void BM_WriteFile64MiBThroughBridge(benchmark::State& state) {
  // The base64 text is made once, before the loop, so its encoding is not timed; every iteration
  // writes out.bin again.
  FsApp bench;
  const std::vector<std::uint8_t> bytes(file_bytes, 'y');
  const weft::Json args{{"path", (bench.home / "Downloads/out.bin").string()},
                        {"data", {{"$weft_bytes", weft::encode_base64(bytes)}}}};
  for (auto _ : state) {
    auto answer = bench.backend->invoke("main", "weft://localhost/index.html", "plugin:fs|write_file", args);
    if (!answer) state.SkipWithError(answer.error().message.c_str());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file_bytes));
}
BENCHMARK(BM_WriteFile64MiBThroughBridge)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same write with the bytes beside the message, as the page sends large bytes.
void BM_WriteFile64MiBBytesBeside(benchmark::State& state) {
  FsApp bench;
  const std::vector<std::uint8_t> bytes(file_bytes, 'y');
  const weft::Json args{{"path", (bench.home / "Downloads/out.bin").string()}};
  for (auto _ : state) {
    // invoke_with_bytes takes the bytes by move, so each iteration needs its own copy; it is made
    // with the timing paused.
    state.PauseTiming();
    std::vector<std::uint8_t> sent = bytes;
    state.ResumeTiming();
    auto answer = bench.backend->invoke_with_bytes("main", "weft://localhost/index.html", "plugin:fs|write_file",
                                                   args, std::move(sent));
    if (!answer) state.SkipWithError(answer.error().message.c_str());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file_bytes));
}
BENCHMARK(BM_WriteFile64MiBBytesBeside)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WriteFile64MiBPlainWriteAndSync(benchmark::State& state) {
  FsApp bench;
  const std::vector<std::uint8_t> bytes(file_bytes, 'y');
  const fs::path out = bench.home / "Downloads/out.bin";
  for (auto _ : state) {
    // O_TRUNC rewrites the same file in place and fsync waits for the disk, with no new file or
    // rename.
    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    std::size_t done = 0;
    // write may also be partial; the loop resends the rest until every byte is written or a call
    // fails.
    while (done < bytes.size()) {
      const ssize_t count = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (count <= 0) break;
      done += static_cast<std::size_t>(count);
    }
    ::fsync(fd);
    ::close(fd);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file_bytes));
}
BENCHMARK(BM_WriteFile64MiBPlainWriteAndSync)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
