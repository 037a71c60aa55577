#pragma once
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>

namespace quorvel {

// The rows of a picture that is still being filled from the top, told as they become final: a
// reader on another thread waits for the rows it needs while the writer goes on.
class RowGate {
 public:
  // Rows [0, rows) are final. A smaller number than before changes nothing.
  void open(int rows);
  // The writer gave up: every wait, now or later, throws Error(reason).
  void fail(const std::string& reason);
  // Returns once rows [0, rows) are final; throws Error when the writer gave up first.
  void waitFor(int rows) const;
  // The most rows a reader has asked for so far: how far the reading has come.
  int asked() const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  int rows_ = 0;
  mutable int asked_ = 0;
  std::optional<std::string> failure_;
};

}  // namespace quorvel
