/*
 * Carries out forceForeground and grantForeground on the real Win32 calls: Win32Foreground maps
 * each ForegroundSystem call onto one system call, turning the integer window value back into an
 * HWND, and each exported function makes one such object on the stack for its request.
 */
#include "support/foreground_win.h"

#include "support/foreground.h"

namespace quorvel {

namespace {

HWND hwndOf(ForegroundSystem::Window w) {
  return reinterpret_cast<HWND>(w);
}

class Win32Foreground final : public ForegroundSystem {
 public:
  bool minimised(Window w) override { return ::IsIconic(hwndOf(w)); }
  void restore(Window w) override { ::ShowWindow(hwndOf(w), SW_RESTORE); }
  Window foreground() override { return reinterpret_cast<Window>(::GetForegroundWindow()); }
  Thread threadOf(Window w) override { return ::GetWindowThreadProcessId(hwndOf(w), nullptr); }
  Process processOf(Window w) override {
    DWORD pid = 0;
    // GetWindowThreadProcessId answers 0 when it cannot resolve the window; the process is then
    // reported as 0, so grantForeground asks the system for nothing.
    return ::GetWindowThreadProcessId(hwndOf(w), &pid) ? pid : 0;
  }
  bool attachInput(Thread from, Thread to, bool attach) override {
    return ::AttachThreadInput(from, to, attach);
  }
  void bringToTop(Window w) override { ::BringWindowToTop(hwndOf(w)); }
  bool setForeground(Window w) override { return ::SetForegroundWindow(hwndOf(w)); }
  bool lockTimeout(std::uint32_t& milliseconds) override {
    DWORD value = 0;
    if (!::SystemParametersInfoW(SPI_GETFOREGROUNDLOCKTIMEOUT, 0, &value, 0)) return false;
    milliseconds = value;
    return true;
  }
  bool setLockTimeout(std::uint32_t milliseconds) override {
    // The new time-out is passed as the pointer argument's own value, not through memory it points
    // to; SPIF_SENDCHANGE broadcasts the changed setting.
    return ::SystemParametersInfoW(SPI_SETFOREGROUNDLOCKTIMEOUT, 0,
                                   reinterpret_cast<void*>(static_cast<UINT_PTR>(milliseconds)),
                                   SPIF_SENDCHANGE);
  }
  bool allowForeground(Process process) override { return ::AllowSetForegroundWindow(process); }
};

}  // namespace

void ForceForegroundWindow(HWND hwnd) {
  Win32Foreground system;
  forceForeground(system, reinterpret_cast<ForegroundSystem::Window>(hwnd));
}

void AllowForegroundFor(HWND target) {
  Win32Foreground system;
  grantForeground(system, reinterpret_cast<ForegroundSystem::Window>(target));
}

}  // namespace quorvel
