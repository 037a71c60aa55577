#pragma once
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace quorvel {

// Work handed to one consumer thread from any thread, run there in the order it was handed in.
// The consumer is woken by the producer whose push answers true (one wake per drain, however
// many pushes come meanwhile, so a flood of work never floods the consumer's wake channel).
class WorkQueue {
 public:
  using Work = std::function<void()>;

  enum class Pushed {
    Refused,  // the queue is closed; the work was freed on the caller's thread without running
    Queued,   // a wake is already on its way
    Wake,     // queued; the caller must wake the consumer
  };
  // Adds work at the end.
  Pushed push(Work work);

  // The wake that a push asked for could not be delivered: the next push asks again.
  void wakeLost();

  // Consumer side: runs, through `run`, the work that was queued when the drain began, one item
  // at a time in order. Work pushed meanwhile waits for the next drain (after a new wake), so work
  // that queues more work cannot keep the consumer from its other duties. An item is taken off
  // the queue before it runs: a drain nested inside a running item (a modal loop) goes on with
  // the next one, so items still start in order. `run` must not throw.
  void drain(const std::function<void(Work&)>& run);

  // Frees every queued item without running it and refuses work from now on. Answers how many
  // were dropped.
  std::size_t close();
  // Takes work again after close() (a consumer that starts anew).
  void reopen();
  bool closed() const;
  std::size_t size() const;

 private:
  mutable std::mutex mutex_;
  std::deque<Work> items_;
  bool wakePending_ = false;
  bool closed_ = false;
};

}  // namespace quorvel
