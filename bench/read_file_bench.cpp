// Reading a dropped file whole and encoding it in base64, as the page's read command does.
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "weft/base64.h"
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
    auto bytes = services->read_whole_file(file.path());
    if (!bytes) {
      state.SkipWithError(bytes.error().message.c_str());
      return;
    }
    std::string text = weft::encode_base64(*bytes);
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
  state.counters["file_MiB"] = static_cast<double>(state.range(0));
  // Process-wide high-water mark: the sizes run in ascending order, so it belongs to this one.
  state.counters["peak_rss_MiB"] = peak_resident_mib();
}
BENCHMARK(BM_ReadDroppedFileAsBase64)->Arg(1)->Arg(64)->Arg(512)->Unit(benchmark::kMillisecond);

}  // namespace
