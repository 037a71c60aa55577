#pragma once
#include <cstdint>

namespace quorvel {

// The calls of the window system that bringing a window to the front takes. The system gives the
// foreground only to a program it trusts at that moment (the one the user is in, one it allowed, one
// that shares the input of the foreground window's thread); everything else it refuses, and then
// only flashes the window's taskbar button. The decisions below are made against this interface.
class ForegroundSystem {
 public:
  using Window = std::uintptr_t;  // 0: none
  using Thread = std::uint32_t;   // 0: none
  using Process = std::uint32_t;  // 0: none

  virtual ~ForegroundSystem() = default;
  virtual bool minimised(Window window) = 0;
  virtual void restore(Window window) = 0;
  virtual Window foreground() = 0;
  virtual Thread threadOf(Window window) = 0;
  virtual Process processOf(Window window) = 0;
  // Shares (or stops sharing) the input state of thread `from` with thread `to`.
  virtual bool attachInput(Thread from, Thread to, bool attach) = 0;
  virtual void bringToTop(Window window) = 0;
  virtual bool setForeground(Window window) = 0;
  virtual bool lockTimeout(std::uint32_t& milliseconds) = 0;
  virtual bool setLockTimeout(std::uint32_t milliseconds) = 0;
  // Lets `process` take the foreground, as far as this program may itself.
  virtual bool allowForeground(Process process) = 0;
};

// Restores `window` when minimised and brings it to the foreground as far as the system lets this
// program: it always asks the system at least once, whether or not the input of the foreground
// window's thread could be shared (there may be no foreground window at all), shares that input
// only for the call, and leaves the foreground lock time-out as it found it. Answers whether
// `window` is the foreground window at the end.
bool forceForeground(ForegroundSystem& system, ForegroundSystem::Window window);

// Before a request that asks the program owning `target` to come forward (show itself, open a
// window the user works in): passes this program's right to the foreground on to that program.
// Without it the system refuses that program the foreground while this one holds it.
void grantForeground(ForegroundSystem& system, ForegroundSystem::Window target);

}  // namespace quorvel
