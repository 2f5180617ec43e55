// The shared async run time: a small pool of worker threads for detached background tasks.
#pragma once

#include <chrono>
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
  // Drops the tasks that have not started and waits up to `bound` for the running ones. True
  // when every worker has ended and been joined; otherwise the workers are detached, still
  // using this object, which must then be left alive.
  bool drain(std::chrono::milliseconds bound);
  // For a worker whose work ends with the process: it stops counting as running, so draining
  // does not wait for it, and waits here until the process ends. False on other threads.
  bool park_calling_worker();

  // A few workers are plenty for the shell's background work, which mostly waits.
  static std::size_t default_worker_count();

 private:
  void work();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  std::size_t running_workers_ = 0;
  std::condition_variable worker_ended_;
  std::vector<std::thread::id> parked_;
  std::vector<std::thread> workers_;
};

}  // namespace weft::detail
