// The tasks waiting for the main thread. Any thread may post; the main thread runs them in order.
// Once closed (the loop has ended) the queue drops what it holds and refuses new tasks, so a
// waiter that holds only a task's future learns that it will never run.
#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>

namespace weft::detail {

class MainThreadQueue {
 public:
  // The calling thread becomes the main thread.
  void mark_main_thread() { main_thread_ = std::this_thread::get_id(); }
  bool is_main_thread() const { return main_thread_.load() == std::this_thread::get_id(); }

  // The task's number in the order of every post, or nothing when the queue is closed: the task
  // has been dropped unrun.
  std::optional<std::uint64_t> post(std::function<void()> task);
  // The number of the last task posted (0 before the first): work that gathers into a queued
  // task may join it only while no other task has been queued behind it.
  std::uint64_t last_posted() const;
  // Runs the tasks queued so far; tasks they post run on the next call.
  void run_pending();
  bool closed() const;
  // Drops every queued task, outside the lock, and refuses new ones.
  void close();

 private:
  std::atomic<std::thread::id> main_thread_{};
  mutable std::mutex mutex_;
  std::deque<std::function<void()>> tasks_;
  bool closed_ = false;
  std::uint64_t posted_ = 0;
};

}  // namespace weft::detail
