// The program's application on the headless backend, with a page in the main window that calls
// the app's commands, and a recorder of the events the app emits from any thread.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/test_platform.h"
#include "app_assembly.h"
#include "asset_record.h"
#include "build_app_context.h"
#include "weft/json.h"
#include "weft/testing/headless.h"

namespace test_support {

class PageCommandTestApp {
 public:
  PageCommandTestApp()
      : app_(tessivar::assemble_application(test_support::services())
                 .build(tessivar::build_app_context(tessivar::make_asset_access()), test_support::test_platform())
                 .unwrap()) {
    weft::testing::headless(app_).start();
  }

  weft::Result<weft::Json> call(std::string_view command, const weft::Json& args = weft::Json::object()) {
    return weft::testing::headless(app_).invoke("main", "weft://localhost/index.html", command, args);
  }

  const weft::App& app() const { return app_; }

 private:
  weft::App app_;
};

// Payloads of one event as in-process listeners get them, from any thread. What the listener
// touches is shared with it, since a watcher's thread may still emit after a test.
class EventRecorder {
 public:
  EventRecorder(const weft::AppHandle& app, std::string_view event) {
    app.listen(event, [state = state_](const weft::Event& received) {
      std::lock_guard lock(state->mutex);
      state->payloads.push_back(weft::Json::parse(received.payload));
      state->arrived.notify_all();
    });
  }

  // The payloads that arrived before the first one naming `marker`, a path the test changed
  // after the changes it checks, with the paths of markers left out (and payloads left empty by
  // that). Changes that the watcher read at once may reach the page in a different order across
  // paths, so a marker is only a limit for what was read before it: a test that needs all of one
  // change writes a second marker once the first has come (see announced_before_marker). Waits
  // with a generous limit; nothing when the marker never comes. What arrived up to the marker is
  // then taken away.
  std::optional<std::vector<weft::Json>> payloads_before(const std::string& marker) {
    std::unique_lock lock(state_->mutex);
    state_->markers.insert(marker);
    std::size_t found = 0;
    const bool arrived = state_->arrived.wait_for(lock, std::chrono::seconds(20), [&] {
      for (found = 0; found < state_->payloads.size(); ++found) {
        if (names(state_->payloads[found], marker)) return true;
      }
      return false;
    });
    if (!arrived) return std::nullopt;
    std::vector<weft::Json> before;
    for (std::size_t i = 0; i <= found; ++i) {
      weft::Json kept = weft::Json::array();
      for (const weft::Json& path : state_->payloads[i]) {
        if (i == found && path == marker) break;
        if (!path.is_string() || state_->markers.count(path.get<std::string>()) == 0) kept.push_back(path);
      }
      if (!kept.empty()) before.push_back(std::move(kept));
    }
    state_->payloads.erase(state_->payloads.begin(),
                           state_->payloads.begin() + static_cast<std::ptrdiff_t>(found + 1));
    return before;
  }

 private:
  static bool names(const weft::Json& payload, const std::string& path) {
    return std::find(payload.begin(), payload.end(), weft::Json(path)) != payload.end();
  }

  struct State {
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<weft::Json> payloads;
    std::set<std::string> markers;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace test_support
