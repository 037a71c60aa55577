#include "support/foreground.h"

namespace quorvel {

namespace {

void raise(ForegroundSystem& system, ForegroundSystem::Window window) {
  system.bringToTop(window);
  system.setForeground(window);
}

}  // namespace

bool forceForeground(ForegroundSystem& system, ForegroundSystem::Window window) {
  if (system.minimised(window)) system.restore(window);
  const ForegroundSystem::Window fore = system.foreground();
  if (fore == window) return true;
  // Sharing the foreground thread's input makes the call count as made from that thread. There is
  // nothing to share with no foreground window, or when it is a window of the same thread; and a
  // refusal only means the system decides on this program's own rights.
  const ForegroundSystem::Thread own = system.threadOf(window);
  const ForegroundSystem::Thread foreThread = fore ? system.threadOf(fore) : 0;
  const bool attached = foreThread && foreThread != own && system.attachInput(own, foreThread, true);
  raise(system, window);
  if (attached) system.attachInput(own, foreThread, false);
  if (system.foreground() == window) return true;
  // The foreground lock time-out still holds: lift it for the one call, then put back what was
  // read. When it cannot be read it is left alone, never set to a value guessed here.
  std::uint32_t timeout = 0;
  if (system.lockTimeout(timeout) && system.setLockTimeout(0)) {
    raise(system, window);
    system.setLockTimeout(timeout);
  }
  return system.foreground() == window;
}

void grantForeground(ForegroundSystem& system, ForegroundSystem::Window target) {
  if (const ForegroundSystem::Process process = target ? system.processOf(target) : 0)
    system.allowForeground(process);
}

}  // namespace quorvel
