/*
 * One mutex guards the tasks, the closed flag and the post counter; the tasks themselves run
 * outside it.
 */
#include "main_thread_queue.h"

namespace weft::detail {

std::optional<std::uint64_t> MainThreadQueue::post(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  if (closed_) return std::nullopt;
  tasks_.push_back(std::move(task));
  return ++posted_;
}

std::uint64_t MainThreadQueue::last_posted() const {
  std::lock_guard lock(mutex_);
  return posted_;
}

void MainThreadQueue::run_pending() {
  // Counting first limits a call to the tasks present at its start. Tasks run without the lock
  // held, so they can post again without deadlock.
  std::size_t count;
  {
    std::lock_guard lock(mutex_);
    count = tasks_.size();
  }
  for (; count > 0; --count) {
    std::function<void()> task;
    {
      std::lock_guard lock(mutex_);
      if (tasks_.empty()) return;  // closed meanwhile
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
  }
}

bool MainThreadQueue::closed() const {
  std::lock_guard lock(mutex_);
  return closed_;
}

void MainThreadQueue::close() {
  // Swapping into a local means the dropped tasks are destroyed after the lock is released.
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    dropped.swap(tasks_);
  }
}

}  // namespace weft::detail
