// The backup watch, measured where the page hears of it: the real watcher on real folders, the
// app's change handler, the core's delivery and the page listener's script on the headless
// backend. How soon one new photo arrives, and what a burst of 10,000 new photos in nested folders
// becomes: which files were announced, how often, in how many events and scripts, and how long
// until the last one; each is repeated and printed as median, min and max.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "app_assembly.h"
#include "asset_record.h"
#include "build_app_context.h"
#include "weft/app.h"
#include "weft/json.h"
#include "weft/native_services.h"
#include "weft/testing/headless.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using weft::Json;

constexpr std::string_view new_file_event = "tessivar://backup/new-file";
constexpr std::string_view page_url = "weft://localhost/index.html";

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

// The program's application with its page listening for new files and the backup watch running
// on `folder`.
class WatchingApp {
 public:
  explicit WatchingApp(const fs::path& folder)
      : app_(tessivar::assemble_application(*weft::native_services())
                 .build(tessivar::build_app_context(tessivar::make_asset_access()),
                        weft::testing::headless_platform(weft::native_services()))
                 .unwrap()),
        backend_(weft::testing::headless(app_)) {
    backend_.start();
    const Json listen = {{"event", new_file_event}, {"target", {{"kind", "Any"}}}, {"handler", 1}};
    if (!backend_.invoke("main", page_url, "plugin:event|listen", listen)) std::abort();
    if (!backend_.invoke("main", page_url, "cmd_start_backup_watch", {{"folder", folder.string()}})) {
      std::abort();
    }
  }
  ~WatchingApp() { (void)backend_.invoke("main", page_url, "cmd_stop_backup_watch"); }

  weft::testing::HeadlessBackend& backend() { return backend_; }

 private:
  weft::App app_;
  weft::testing::HeadlessBackend& backend_;
};

// Runs the loop, noting when the page's listener last received something, until `done` holds
// or nothing has arrived for `quiet`.
template <class Done>
Clock::time_point deliver_until(weft::testing::HeadlessBackend& backend, Done done, Clock::duration quiet) {
  std::size_t seen = backend.page_events().size();
  Clock::time_point last = Clock::now();
  backend.run_until(
      [&] {
        if (backend.page_events().size() != seen) {
          seen = backend.page_events().size();
          last = Clock::now();
        }
        return done() || Clock::now() - last > quiet;
      },
      std::chrono::minutes(2));
  return last;
}

void write_photo(const fs::path& path) { std::ofstream(path, std::ios::binary) << "jpeg data"; }

fs::path photo_path(const fs::path& top, int folder, int photo) {
  return top / ("day" + std::to_string(folder / 10)) / ("roll" + std::to_string(folder)) /
         ("IMG_" + std::to_string(photo) + ".JPG");
}

void BM_NewPhotoToPageListener(benchmark::State& state) {
  const BenchFolder folder;
  WatchingApp app(folder.path());
  int next = 0;
  for (auto _ : state) {
    const std::string path = (folder.path() / ("photo" + std::to_string(next++) + ".jpg")).string();
    const std::size_t before = app.backend().page_events().size();
    write_photo(path);
    const auto arrived = [&] {
      const auto& events = app.backend().page_events();
      return std::any_of(events.begin() + static_cast<std::ptrdiff_t>(before), events.end(),
                         [&](const weft::testing::PageEvent& event) {
                           return std::find(event.payload.begin(), event.payload.end(), Json(path)) !=
                                  event.payload.end();
                         });
    };
    deliver_until(app.backend(), arrived, std::chrono::seconds(10));
    if (!arrived()) {
      state.SkipWithError("a new photo never reached the page's listener");
      break;
    }
  }
}
// Median, min and max over repeated runs.
void with_spread(benchmark::internal::Benchmark* benchmark) {
  benchmark->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
      ->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); })
      ->ReportAggregatesOnly(true);
}

BENCHMARK(BM_NewPhotoToPageListener)->Apply(with_spread)->Repetitions(5)->Unit(benchmark::kMicrosecond)->UseRealTime();

// 100 folders, each made and filled at once with 100 photos: the photos of a folder arrive while
// its watch is being put in place. Each photo is a creation and one write, so each path is due
// twice, or once when the folder's walk found it already written; "repeats" counts announcements
// beyond those two. The time is from the first write to the last delivery.
void BM_BurstOfNewPhotosToPageListener(benchmark::State& state) {
  constexpr int folders = 100, photos_per_folder = 100;
  std::map<std::string, int> announced;
  std::size_t events = 0;
  std::set<std::size_t> scripts;
  for (auto _ : state) {
    const BenchFolder folder;
    WatchingApp app(folder.path());
    std::set<std::string> expected;
    for (int f = 0; f < folders; ++f) {
      for (int i = 0; i < photos_per_folder; ++i) expected.insert(photo_path(folder.path(), f, i).string());
    }
    // The burst is written on a thread of its own while the main thread runs the loop, as the
    // program's would.
    const Clock::time_point start = Clock::now();
    std::thread writer([&] {
      for (int f = 0; f < folders; ++f) {
        fs::create_directories(photo_path(folder.path(), f, 0).parent_path());
        for (int i = 0; i < photos_per_folder; ++i) write_photo(photo_path(folder.path(), f, i));
      }
    });
    // Until a second has passed without a delivery, so that late repeats are counted too.
    std::size_t counted = 0;
    announced.clear();
    const auto count_arrivals = [&] {
      const auto& delivered = app.backend().page_events();
      for (; counted < delivered.size(); ++counted) {
        for (const Json& path : delivered[counted].payload) ++announced[path.get<std::string>()];
      }
      return false;
    };
    const Clock::time_point last = deliver_until(app.backend(), count_arrivals, std::chrono::seconds(1));
    writer.join();
    state.SetIterationTime(std::chrono::duration<double>(last - start).count());
    events = app.backend().page_events().size();
    scripts.clear();
    for (const weft::testing::PageEvent& event : app.backend().page_events()) scripts.insert(event.script);
    for (const std::string& path : expected) announced.try_emplace(path, 0);
  }
  std::size_t files_announced = 0, announcements = 0, repeats = 0, walked_once = 0;
  for (const auto& [path, count] : announced) {
    files_announced += count > 0;
    announcements += static_cast<std::size_t>(count);
    repeats += static_cast<std::size_t>(std::max(0, count - 2));
    walked_once += count == 1;
  }
  state.counters["files"] = folders * photos_per_folder;
  state.counters["files_announced"] = static_cast<double>(files_announced);
  state.counters["announcements"] = static_cast<double>(announcements);
  state.counters["announced_once"] = static_cast<double>(walked_once);
  state.counters["repeats"] = static_cast<double>(repeats);
  state.counters["events"] = static_cast<double>(events);
  state.counters["scripts"] = static_cast<double>(scripts.size());
}
BENCHMARK(BM_BurstOfNewPhotosToPageListener)
    ->Apply(with_spread)
    ->Repetitions(7)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

}  // namespace
