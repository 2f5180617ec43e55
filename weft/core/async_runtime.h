// The shared async run time: a small pool of worker threads for detached background tasks.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace weft::detail {

class AsyncRuntime {
 public:
  explicit AsyncRuntime(std::size_t worker_count);
  // Lets the workers finish the tasks already queued, then joins them.
  ~AsyncRuntime();
  AsyncRuntime(const AsyncRuntime&) = delete;
  AsyncRuntime& operator=(const AsyncRuntime&) = delete;

  void spawn(std::function<void()> task);

  // A few workers are plenty for the shell's background work, which mostly waits.
  static std::size_t default_worker_count();

 private:
  void work();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace weft::detail
