/*
 * Keeps a count of final rows that only grows, guarded by mutex_, with changed_ waking every
 * waiter whenever the count grows or a failure is recorded. Only the first failure reason is kept.
 */
#include "support/row_gate.h"

#include <algorithm>

#include "support/error.h"

namespace quorvel {

void RowGate::open(int rows) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (rows <= rows_) return;
    rows_ = rows;
  }
  changed_.notify_all();
}

void RowGate::fail(const std::string& reason) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!failure_) failure_ = reason;
  }
  changed_.notify_all();
}

void RowGate::waitFor(int rows) const {
  std::unique_lock<std::mutex> lock(mutex_);
  asked_ = std::max(asked_, rows);
  changed_.wait(lock, [&] { return rows_ >= rows || failure_; });
  // Judged by rows_, not by failure_: rows already final still return after a failure.
  if (rows_ < rows) throw Error(*failure_);
}

int RowGate::asked() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return asked_;
}

}  // namespace quorvel
