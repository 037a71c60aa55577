/*
 * Wraps the callback-based window and monitor enumerations. Each wrapper puts the caller's visitor
 * and a KeptException into a stack struct whose address goes through LPARAM. The noexcept callback
 * runs the visitor inside `failure.run`, and the wrapper calls `rethrow` once the system call has
 * returned.
 */
#include "support/enumerate_win.h"

#include "support/kept_exception.h"

namespace quorvel {

namespace {

// A reference to the visitor is enough, because the struct never outlives the enumeration call
// that created it.
struct WindowVisit {
  const std::function<bool(HWND)>& visit;
  KeptException failure;
};

BOOL CALLBACK visitWindow(HWND hwnd, LPARAM data) noexcept {
  auto* v = reinterpret_cast<WindowVisit*>(data);
  // Starts as false, so a visitor that throws also stops the enumeration, since `goOn` was never
  // set.
  bool goOn = false;
  v->failure.run([&] { goOn = v->visit(hwnd); });
  return goOn ? TRUE : FALSE;
}

struct MonitorVisit {
  const std::function<bool(HMONITOR, const RECT&)>& visit;
  KeptException failure;
};

BOOL CALLBACK visitMonitor(HMONITOR monitor, HDC, LPRECT rect, LPARAM data) noexcept {
  auto* v = reinterpret_cast<MonitorVisit*>(data);
  bool goOn = false;
  v->failure.run([&] { goOn = v->visit(monitor, *rect); });
  return goOn ? TRUE : FALSE;
}

}  // namespace

void enumWindows(const std::function<bool(HWND)>& visit) {
  WindowVisit v{visit, {}};
  ::EnumWindows(&visitWindow, reinterpret_cast<LPARAM>(&v));
  // Called after the system has returned, so the exception crosses only our own frames.
  v.failure.rethrow();
}

void enumChildWindows(HWND parent, const std::function<bool(HWND)>& visit) {
  WindowVisit v{visit, {}};
  ::EnumChildWindows(parent, &visitWindow, reinterpret_cast<LPARAM>(&v));
  v.failure.rethrow();
}

void enumThreadWindows(DWORD threadId, const std::function<bool(HWND)>& visit) {
  WindowVisit v{visit, {}};
  ::EnumThreadWindows(threadId, &visitWindow, reinterpret_cast<LPARAM>(&v));
  v.failure.rethrow();
}

void enumDisplayMonitors(HDC dc, const RECT* clip, const std::function<bool(HMONITOR, const RECT&)>& visit) {
  MonitorVisit v{visit, {}};
  ::EnumDisplayMonitors(dc, clip, &visitMonitor, reinterpret_cast<LPARAM>(&v));
  v.failure.rethrow();
}

}  // namespace quorvel
