// A stand-in for Windows' system-wide colours, which Wine keeps per process: a program that runs
// does not see what SetSysColors changed in another (it hears WM_SYSCOLORCHANGE, but GetSysColor
// still answers the old colours). Installed as a message hook on the program's user-interface
// thread, it makes the test's change there too: the test stages the colours in this library's
// shared section (stageSysColors) and posts the registered message "QuorvelTestSysColors" to a
// window of that thread; sysColorsApplied counts the changes made. On Windows the call changes
// nothing more than the test's own did.
#include <windows.h>

namespace {
constexpr int kMost = 32;
struct Staged {
  LONG valid;  // initialised data, so that the section holds it (and not the uninitialised part)
  LONG count;
  INT indices[kMost];
  COLORREF colors[kMost];
  LONG applied;
};
Staged staged __attribute__((section(".shared"), shared)) = {1, 0, {}, {}, 0};
}  // namespace

extern "C" __declspec(dllexport) void stageSysColors(int count, const int* indices, const COLORREF* colors) {
  if (count > kMost) count = kMost;
  for (int i = 0; i < count; ++i) {
    staged.indices[i] = indices[i];
    staged.colors[i] = colors[i];
  }
  ::InterlockedExchange(&staged.count, count);
}

extern "C" __declspec(dllexport) LONG sysColorsApplied() {
  return ::InterlockedCompareExchange(&staged.applied, 0, 0);
}

extern "C" __declspec(dllexport) LRESULT CALLBACK applySysColors(int code, WPARAM wp, LPARAM lp) {
  static const UINT message = ::RegisterWindowMessageW(L"QuorvelTestSysColors");
  const auto* msg = reinterpret_cast<const MSG*>(lp);
  if (code == HC_ACTION && wp == PM_REMOVE && msg->message == message) {
    ::SetSysColors(staged.count, staged.indices, staged.colors);
    ::InterlockedIncrement(&staged.applied);
  }
  return ::CallNextHookEx(nullptr, code, wp, lp);
}
