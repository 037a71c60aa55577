/*
 * Hands out items from a shared atomic counter that each worker takes its next index from, records
 * the first exception under a lock and raises a flag that stops further takes, then joins every
 * thread before rethrowing.
 */
#include "support/parallel_for.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace quorvel::detail {

void parallelFor(int workers, int items, void (*call)(void* fn, int worker, int item), void* fn) {
  if (items <= 0) return;
  workers = std::clamp(workers, 1, items);
  std::atomic<int> next{0};
  std::atomic<bool> failed{false};
  std::mutex errorLock;
  std::exception_ptr error;
  auto work = [&](int worker) {
    try {
      // The counter may pass items; each worker stops at its first index at or past items, and no
      // index is handed out twice.
      for (int item = next++; item < items && !failed; item = next++) call(fn, worker, item);
    } catch (...) {
      const std::lock_guard<std::mutex> lock(errorLock);
      if (!error) error = std::current_exception();
      failed = true;
    }
  };
  std::vector<std::thread> threads;
  std::vector<int> inline_;  // workers that got no thread
  threads.reserve(workers - 1);
  inline_.reserve(workers - 1);
  for (int w = 1; w < workers; ++w) {
    try {
      threads.emplace_back(work, w);
    } catch (...) {
      inline_.push_back(w);
    }
  }
  work(0);
  for (int w : inline_) work(w);
  for (auto& t : threads) t.join();
  if (error) std::rethrow_exception(error);
}

}  // namespace quorvel::detail
