#pragma once
#include <windows.h>

namespace quorvel::ui {

// A window procedure of this program: noexcept, because no exception may unwind through user32
// (each one runs its handlers through the exception boundary).
using WindowProcedure = LRESULT(CALLBACK*)(HWND, UINT, WPARAM, LPARAM) noexcept;

// Registers a window class of this program once; later calls with the same name do nothing.
// `cursor` is the class's own mouse cursor (a system cursor id such as IDC_CROSS), shown wherever
// the window does not set one. Throws Error when the system refuses the class.
void ensureWindowClass(const wchar_t* name, WindowProcedure proc, HICON icon = nullptr, UINT style = 0,
                       const wchar_t* cursor = IDC_ARROW);

// CreateWindowExW in this program's module; throws Error with the system's text when no window
// comes back, so that no code goes on with a null handle.
HWND createWindow(DWORD exStyle, const wchar_t* className, const wchar_t* title, DWORD style, int x, int y,
                  int width, int height, HWND parent, HMENU menu = nullptr, void* param = nullptr);

}  // namespace quorvel::ui
