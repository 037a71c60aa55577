// A stand-in for Windows' foreground rules, which Wine does not apply: installed as a thread hook
// on a program's user-interface thread, it refuses that thread every activation it asks for itself
// (SetForegroundWindow, showing a window), as Windows refuses the foreground to a program the user
// is not in. A click on one of its windows still activates it, as on Windows.
#include <windows.h>

extern "C" __declspec(dllexport) LRESULT CALLBACK refuseActivation(int code, WPARAM wp, LPARAM lp) {
  if (code == HCBT_ACTIVATE && !reinterpret_cast<const CBTACTIVATESTRUCT*>(lp)->fMouse) return 1;
  return ::CallNextHookEx(nullptr, code, wp, lp);
}
