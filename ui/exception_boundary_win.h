#pragma once
// The exception boundary. User32 calls the program back (window and subclass procedures, timers)
// and must never be unwound by a C++ exception: every procedure is noexcept and runs its handler
// through dispatch() or guarded(), which turn a failure into an error box owned by the application
// window and answer the system as if nothing had been handled.
#include <windows.h>

#include <exception>
#include <utility>

namespace quorvel::ui {

// One of the program's handlers running on this (the user-interface) thread. Handlers nest
// through modal loops (a message box, a popup menu, a modal form); a deferred destruction waits
// until none runs (Application::destroyLater).
class HandlerScope {
 public:
  HandlerScope() noexcept;
  ~HandlerScope();
  HandlerScope(const HandlerScope&) = delete;
  HandlerScope& operator=(const HandlerScope&) = delete;
};
// How many handlers run on this thread right now.
int handlerDepth() noexcept;

// Shows a failure in a message box owned by the application window: error icon, topmost, brought
// to the foreground; the title is the caption of the window where the action started, or the
// application title. While one such box is open, later failures are not stacked on it (a timer
// that fails on every tick would otherwise bury the screen in boxes); they are dropped.
void showFailure(const std::exception_ptr& failure, HWND where) noexcept;

// Runs `handler` as a handler of the program. A failure is shown (showFailure) and answers false.
template <class F>
bool guarded(HWND where, F&& handler) noexcept {
  HandlerScope scope;
  std::exception_ptr failure;
  try {
    std::forward<F>(handler)();
    return true;
  } catch (...) {
    failure = std::current_exception();
  }
  showFailure(failure, where);
  return false;
}

// What a window procedure answers for a message whose handler failed: DefWindowProc's answer,
// except for WM_CLOSE, which keeps the window (DefWindowProc would destroy it, and with the main
// window the whole program, because its close query failed).
LRESULT defaultAnswer(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept;

// The one dispatch of every window and subclass procedure: the handler's answer, or after a
// failure (shown by showFailure) the answer of `fallback`.
template <class Handler, class Fallback>
LRESULT dispatch(HWND hwnd, Handler&& handler, Fallback&& fallback) noexcept {
  {
    HandlerScope scope;
    std::exception_ptr failure;
    try {
      return std::forward<Handler>(handler)();
    } catch (...) {
      failure = std::current_exception();
    }
    showFailure(failure, hwnd);
  }
  return std::forward<Fallback>(fallback)();
}
template <class Handler>
LRESULT dispatch(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, Handler&& handler) noexcept {
  return dispatch(hwnd, std::forward<Handler>(handler), [&] { return defaultAnswer(hwnd, msg, wp, lp); });
}

}  // namespace quorvel::ui
