#pragma once
// The system's enumerations with a C++ visitor. The system calls back through user32, which no
// exception may unwind: a visitor's exception ends the enumeration, and is thrown again once the
// system has returned.
#include <windows.h>

#include <functional>

namespace quorvel {

// Each visitor answers true to go on, false to stop.
void enumWindows(const std::function<bool(HWND)>& visit);
void enumChildWindows(HWND parent, const std::function<bool(HWND)>& visit);
void enumThreadWindows(DWORD threadId, const std::function<bool(HWND)>& visit);
// The monitors that intersect `clip` (null: all) as EnumDisplayMonitors reports them.
void enumDisplayMonitors(HDC dc, const RECT* clip, const std::function<bool(HMONITOR, const RECT&)>& visit);

}  // namespace quorvel
