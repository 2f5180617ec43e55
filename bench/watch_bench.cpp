// The folder watcher: how soon a new file reaches the handler, and how many files of a burst in
// nested folders are announced.
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <string>

#include <benchmark/benchmark.h>

#include "weft/folder_watcher.h"
#include "weft/native_services.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

class BenchFolder {
 public:
  BenchFolder() {
    std::string pattern = (fs::temp_directory_path() / "weft-watch-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  ~BenchFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Created files the watcher has reported, shared with its thread.
struct Announced {
  std::mutex mutex;
  std::condition_variable changed;
  std::set<fs::path> created;
  Clock::time_point last_arrival;
};

weft::FolderWatcher watch_creations(const fs::path& folder, const std::shared_ptr<Announced>& seen) {
  auto watcher = weft::native_services()->create_folder_watcher([seen](const weft::FolderNotification& notification) {
    const auto* change = std::get_if<weft::FolderChange>(&notification);
    if (!change || change->kind != weft::ChangeKind::creation) return;
    std::lock_guard lock(seen->mutex);
    seen->created.insert(change->paths.begin(), change->paths.end());
    seen->last_arrival = Clock::now();
    seen->changed.notify_all();
  });
  if (!watcher || !watcher->watch(folder).ok()) std::abort();
  return std::move(watcher).value();
}

void BM_CreationToHandler(benchmark::State& state) {
  const BenchFolder folder;
  auto seen = std::make_shared<Announced>();
  weft::FolderWatcher watcher = watch_creations(folder.path(), seen);
  int next = 0;
  for (auto _ : state) {
    const fs::path path = folder.path() / ("photo" + std::to_string(next++) + ".jpg");
    std::ofstream{path};
    std::unique_lock lock(seen->mutex);
    seen->changed.wait(lock, [&] { return seen->created.count(path) > 0; });
  }
}
BENCHMARK(BM_CreationToHandler)->Unit(benchmark::kMicrosecond)->UseRealTime();

// 100 folders, each made and filled at once, 100 files in each: the files of a folder arrive
// while its watch is being put in place.
void BM_BurstOfNewFilesInNestedFolders(benchmark::State& state) {
  constexpr int folders = 100, files_per_folder = 100;
  std::size_t announced = 0;
  for (auto _ : state) {
    const BenchFolder folder;
    auto seen = std::make_shared<Announced>();
    weft::FolderWatcher watcher = watch_creations(folder.path(), seen);
    std::set<fs::path> expected;
    for (int f = 0; f < folders; ++f) {
      const fs::path sub = folder.path() / ("day" + std::to_string(f / 10)) / ("roll" + std::to_string(f));
      fs::create_directories(sub);
      for (int i = 0; i < files_per_folder; ++i) {
        const fs::path path = sub / ("IMG_" + std::to_string(i) + ".JPG");
        std::ofstream{path};
        expected.insert(path);
      }
    }
    // Done when every file has been reported or nothing has arrived for two seconds.
    std::unique_lock lock(seen->mutex);
    seen->changed.wait_for(lock, std::chrono::seconds(60), [&] {
      return std::includes(seen->created.begin(), seen->created.end(), expected.begin(),
                           expected.end()) ||
             Clock::now() - seen->last_arrival > std::chrono::seconds(2);
    });
    announced = 0;
    for (const fs::path& path : expected) announced += seen->created.count(path);
  }
  state.counters["files"] = folders * files_per_folder;
  state.counters["announced"] = static_cast<double>(announced);
}
BENCHMARK(BM_BurstOfNewFilesInNestedFolders)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
