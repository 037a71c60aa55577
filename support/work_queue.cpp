#include "support/work_queue.h"

#include <utility>

namespace quorvel {

WorkQueue::Pushed WorkQueue::push(Work work) {
  std::unique_lock lock(mutex_);
  if (closed_) {
    lock.unlock();
    return Pushed::Refused;  // `work` is freed on return, outside the lock
  }
  items_.push_back(std::move(work));
  return std::exchange(wakePending_, true) ? Pushed::Queued : Pushed::Wake;
}

void WorkQueue::wakeLost() {
  const std::lock_guard lock(mutex_);
  wakePending_ = false;
}

void WorkQueue::drain(const std::function<void(Work&)>& run) {
  std::size_t count = 0;
  {
    const std::lock_guard lock(mutex_);
    // From here on a push must wake again: what it adds may come after this drain's share.
    wakePending_ = false;
    count = items_.size();
  }
  for (; count > 0; --count) {
    Work work;
    {
      const std::lock_guard lock(mutex_);
      if (items_.empty()) return;  // a nested drain ran them, or the queue was closed
      work = std::move(items_.front());
      items_.pop_front();
    }
    run(work);
  }
}

std::size_t WorkQueue::close() {
  std::deque<Work> dropped;
  {
    const std::lock_guard lock(mutex_);
    closed_ = true;
    dropped.swap(items_);
  }
  return dropped.size();  // freed outside the lock: their destructors may push again (refused)
}

void WorkQueue::reopen() {
  const std::lock_guard lock(mutex_);
  closed_ = false;
  wakePending_ = false;
}

bool WorkQueue::closed() const {
  const std::lock_guard lock(mutex_);
  return closed_;
}

std::size_t WorkQueue::size() const {
  const std::lock_guard lock(mutex_);
  return items_.size();
}

}  // namespace quorvel
