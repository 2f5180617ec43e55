/*
 * Runs queued tasks on a fixed set of worker threads that all start in the constructor and take
 * tasks in first-in, first-out order under one mutex. `running_workers_` counts the workers still
 * in their loop. It drops when a worker leaves because stopping is set and the queue is empty, or
 * when a worker parks. `drain` and the destructor both set stopping and then wake every worker.
 * `drain` also empties the queue first, so workers leave after their current task, while the
 * destructor lets the queue run dry.
 */
#include "async_runtime.h"

#include <algorithm>

namespace weft::detail {

// The count starts at the full number before any thread runs, so it can only fall.
AsyncRuntime::AsyncRuntime(std::size_t worker_count) : running_workers_(worker_count) {
  workers_.reserve(worker_count);
  for (std::size_t i = 0; i < worker_count; ++i) workers_.emplace_back([this] { work(); });
}

AsyncRuntime::~AsyncRuntime() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& worker : workers_) {
    if (worker.joinable()) worker.join();
  }
}

bool AsyncRuntime::drain(std::chrono::milliseconds bound) {
  std::deque<std::function<void()>> dropped;
  bool ended;
  {
    std::unique_lock lock(mutex_);
    stopping_ = true;
    // Taking the queue before waking the workers means each one finds it empty and leaves after
    // its current task; the dropped tasks are destroyed outside the lock.
    dropped.swap(queue_);
    wake_.notify_all();
    ended = worker_ended_.wait_for(lock, bound, [this] { return running_workers_ == 0; });
  }
  for (std::thread& worker : workers_) {
    const bool parked = std::find(parked_.begin(), parked_.end(), worker.get_id()) != parked_.end();
    // A parked worker never returns, so it is detached even when all others ended; when the bound
    // ran out, every worker is detached.
    if (ended && !parked) {
      worker.join();
    } else {
      worker.detach();
    }
  }
  return ended;
}

// Only returns, with false, when called from a thread that is not one of this object's workers.
bool AsyncRuntime::park_calling_worker() {
  {
    std::lock_guard lock(mutex_);
    const auto self = std::find_if(workers_.begin(), workers_.end(),
                                   [](const std::thread& worker) { return worker.get_id() == std::this_thread::get_id(); });
    if (self == workers_.end()) return false;
    parked_.push_back(self->get_id());
    --running_workers_;
  }
  worker_ended_.notify_all();
  // Never destroyed, so nothing the process's end tears down is waited on.
  static auto* const never = new std::condition_variable_any;
  static auto* const never_mutex = new std::mutex;
  std::unique_lock lock(*never_mutex);
  // The loop absorbs spurious wake-ups, since nothing ever notifies this variable.
  for (;;) never->wait(lock);
}

std::size_t AsyncRuntime::default_worker_count() {
  // hardware_concurrency may report 0, which becomes 2; 8 threads give 4.
  return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 2, 4);
}

void AsyncRuntime::spawn(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(task));
  }
  wake_.notify_one();
}

void AsyncRuntime::work() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      // Reached with an empty queue only once stopping is set, so queued tasks always run before a
      // worker leaves.
      if (queue_.empty()) {
        --running_workers_;
        worker_ended_.notify_all();
        return;
      }
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    task();
  }
}

}  // namespace weft::detail
