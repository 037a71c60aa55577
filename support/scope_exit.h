#pragma once
// Runs a function when the scope ends, on every way out (return or exception): for the one-off
// undo steps that have no owner type of their own.
#include <utility>

namespace quorvel {

template <class F>
class ScopeExit {
 public:
  explicit ScopeExit(F f) : f_(std::move(f)) {}
  ~ScopeExit() { f_(); }
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;

 private:
  F f_;
};

// auto restore = scopeExit([&] { ... });
template <class F>
[[nodiscard]] ScopeExit<F> scopeExit(F f) {
  return ScopeExit<F>(std::move(f));
}

}  // namespace quorvel
