#pragma once
#include <exception>
#include <string>
#include <utility>

namespace quorvel {

// Carries an exception across code that must not be unwound through: a callback that the
// system calls (an enumeration, a window procedure) keeps what its body threw, answers the
// system normally, and the caller rethrows once the system has returned.
class KeptException {
 public:
  // Keeps the exception being handled now; the first one kept wins, later ones are dropped.
  void keep() noexcept {
    if (!kept_) kept_ = std::current_exception();
  }
  // Runs `body`; true when it returned, false when it threw (and the exception is kept).
  template <class F>
  bool run(F&& body) noexcept {
    try {
      std::forward<F>(body)();
      return true;
    } catch (...) {
      keep();
      return false;
    }
  }
  bool holds() const noexcept { return static_cast<bool>(kept_); }
  // Throws the kept exception, if any, and forgets it.
  void rethrow() {
    if (!kept_) return;
    std::exception_ptr e = std::exchange(kept_, nullptr);
    std::rethrow_exception(e);
  }

 private:
  std::exception_ptr kept_;
};

// The user-readable text of a failure: the message of the program's own errors and of standard
// exceptions, and a plain sentence for running out of memory or for anything else thrown.
std::string describeException(const std::exception_ptr& failure) noexcept;

}  // namespace quorvel
