/*
 * Gives a top-level window whose geometry is in physical pixels and whose behaviour comes from
 * std::function hooks. handleMessage sends the mouse range to mouse(), which turns presses, moves
 * and releases into MouseEvent calls and holds the capture from a press to the last release. Other
 * messages go to their hook, and what a hook leaves unanswered reaches Form::handleMessage.
 */
#include "ui/pixel_form_win.h"

#include <windowsx.h>

#include <utility>

#include "support/system_error_win.h"

namespace quorvel::ui {

FormStyle pixelFormStyle(std::wstring className) {
  FormStyle s;
  s.className = std::move(className);
  s.style = WS_POPUP | WS_CLIPCHILDREN;
  s.exStyle = WS_EX_TOPMOST | WS_EX_TOOLWINDOW;
  s.cursor = IDC_CROSS;
  s.eraseBackground = false;
  return s;
}

PixelForm::PixelForm(Component* owner, std::string name, FormStyle style)
    : Form(owner, std::move(name), std::move(style)) {}

// Before the window exists this is an empty rectangle, so width() and height() read 0; a window
// with left -1920 and right 0 has width 1920.
RECT PixelForm::bounds() const {
  RECT r{};
  if (handle()) ::GetWindowRect(handle(), &r);
  return r;
}

int PixelForm::width() const {
  const RECT r = bounds();
  return r.right - r.left;
}

int PixelForm::height() const {
  const RECT r = bounds();
  return r.bottom - r.top;
}

void PixelForm::setBounds(int left, int top, int width, int height) {
  ::SetWindowPos(handle(), nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void PixelForm::showNoActivate() {
  ::ShowWindow(handle(), SW_SHOWNOACTIVATE);
}

void PixelForm::bringToTop() {
  ::SetWindowPos(handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
}

void PixelForm::setRegion(UniqueRegion region, bool redraw) {
  // On failure the throw comes before release(), so the region's owner still frees it.
  if (!::SetWindowRgn(handle(), region.get(), redraw)) throwLastError("The window's shape could not be set");
  (void)region.release();  // the system's now
}

void PixelForm::placeForDpi(const RECT&) {
  // Physical pixels stay physical pixels: the window keeps its bounds on any monitor.
}

bool PixelForm::mouse(UINT msg, WPARAM wp, LPARAM lp) {
  MouseEvent e;
  e.client = {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
  e.keys = wp;
  switch (msg) {
    case WM_MOUSEMOVE:
      if (!onMouseMove) return false;
      onMouseMove(e);
      return true;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
      // Double clicks count as presses, so a fast second click also starts a capture and reaches
      // onButtonDown.
      e.button = (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK)   ? 0
                 : (msg == WM_RBUTTONDOWN || msg == WM_RBUTTONDBLCLK) ? 1
                                                                      : 2;
      ::SetCapture(handle());
      if (onButtonDown) onButtonDown(e);
      return true;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
      e.button = msg == WM_LBUTTONUP ? 0 : msg == WM_RBUTTONUP ? 1 : 2;
      // The key state of a release no longer holds the released button, so with the left released
      // and the right still down the capture stays until the right comes up.
      if ((wp & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) == 0 && ::GetCapture() == handle())
        ::ReleaseCapture();
      if (onButtonUp) onButtonUp(e);
      return true;
    default:
      return false;
  }
}

LRESULT PixelForm::handleMessage(UINT msg, WPARAM wp, LPARAM lp) {
  // Button messages are answered here even without a hook; a move without onMouseMove falls
  // through to Form.
  if (msg >= WM_MOUSEFIRST && msg <= WM_MBUTTONDBLCLK && mouse(msg, wp, lp)) return 0;
  switch (msg) {
    case WM_PAINT:
      if (onPaint) {
        PaintDc dc(handle());
        // Without a valid paint context the hook is skipped, but the message is still answered.
        if (dc) onPaint(dc.get(), dc.info().rcPaint);
        return 0;
      }
      break;
    case WM_GETDLGCODE:
      // The modal loop's dialog handling would turn Escape and Enter into commands.
      if (onKeyDown) return DLGC_WANTALLKEYS;
      break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (onKeyDown && onKeyDown(static_cast<UINT>(wp))) return 0;
      break;
    case WM_SIZE:
      if (onSize) onSize(LOWORD(lp), HIWORD(lp));
      break;
    case WM_NCHITTEST:
      if (onHitTest) {
        if (auto answer = onHitTest(POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)})) return *answer;
      }
      break;
    case WM_SETCURSOR:
      // The hook is asked only while the cursor is over the form itself, not over one of its child
      // controls.
      if (onSetCursor && reinterpret_cast<HWND>(wp) == handle() && onSetCursor(LOWORD(lp))) return TRUE;
      break;
    case WM_ACTIVATEAPP:
      if (onActivateApp) onActivateApp(wp != FALSE);
      break;
    case WM_ACTIVATE:
      if (onActivate) onActivate(LOWORD(wp) != WA_INACTIVE);
      break;
    default:
      break;
  }
  return Form::handleMessage(msg, wp, lp);
}

}  // namespace quorvel::ui
