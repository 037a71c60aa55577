/*
 * Registers window classes and creates windows in the application's module instance, and turns a
 * refusal by the system into a thrown error that names the class.
 */
#include "ui/window_class_win.h"

#include <string>

#include "support/handles_win.h"
#include "support/system_error_win.h"

#include "ui/application_win.h"
#include "support/wide_strings_win.h"

namespace quorvel::ui {

void ensureWindowClass(const wchar_t* name, WindowProcedure proc, HICON icon, UINT style,
                       const wchar_t* cursor) {
  HINSTANCE inst = Application::instance().hinstance();
  auto wc = sizedStruct<WNDCLASSEXW>();
  if (::GetClassInfoExW(inst, name, &wc)) return;
  wc = sizedStruct<WNDCLASSEXW>();
  wc.lpfnWndProc = proc;
  wc.hInstance = inst;
  // cursor is a system cursor id, so it is loaded with a null module.
  wc.hCursor = ::LoadCursorW(nullptr, cursor);
  wc.hIcon = icon;
  wc.style = style;
  wc.lpszClassName = name;
  // If another caller registered the same name between the lookup and this call,
  // ERROR_CLASS_ALREADY_EXISTS is accepted rather than thrown.
  if (!::RegisterClassExW(&wc) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
    throwLastError("The window class " + wideToUtf8(name) + " could not be registered");
}

HWND createWindow(DWORD exStyle, const wchar_t* className, const wchar_t* title, DWORD style, int x, int y,
                  int width, int height, HWND parent, HMENU menu, void* param) {
  HWND hwnd = ::CreateWindowExW(exStyle, className, title, style, x, y, width, height, parent, menu,
                                Application::instance().hinstance(), param);
  if (!hwnd) throwLastError("The window could not be created (" + wideToUtf8(className) + ")");
  return hwnd;
}

}  // namespace quorvel::ui
