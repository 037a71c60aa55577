#include "ui/notify_icon_win.h"

#include <shellapi.h>
#include <windowsx.h>

#include <utility>

#include "ui/application_win.h"
#include "ui/exception_boundary_win.h"
#include "ui/popup_menu_win.h"
#include "ui/window_class_win.h"

namespace quorvel::ui {

namespace {
constexpr UINT kCallbackMessage = WM_APP + 1;
}

NotifyIcon::NotifyIcon(Component* owner, std::string name, HINSTANCE module, int iconId)
    : Component(owner, std::move(name)), module_(module), iconId_(iconId) {
  ensureWindowClass(L"QuorvelNotifyIcon", &NotifyIcon::wndProc);
  taskbarCreated_ = ::RegisterWindowMessageW(L"TaskbarCreated");
  // At the origin, so it is on the primary monitor, where the taskbar's notification area is.
  hwnd_ = createWindow(WS_EX_TOOLWINDOW, L"QuorvelNotifyIcon", L"", WS_POPUP, 0, 0, 0, 0, nullptr);
  ::SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  // Elevated or not, let the taskbar's broadcast through.
  ::ChangeWindowMessageFilterEx(hwnd_, taskbarCreated_, MSGFLT_ALLOW, nullptr);
  loadIcon(static_cast<int>(::GetDpiForWindow(hwnd_)));
}

void NotifyIcon::loadIcon(int dpi) {
  if (dpi <= 0) dpi = USER_DEFAULT_SCREEN_DPI;
  if (dpi == dpi_ && icon_) return;
  const int cx = ::GetSystemMetricsForDpi(SM_CXSMICON, static_cast<UINT>(dpi));
  const int cy = ::GetSystemMetricsForDpi(SM_CYSMICON, static_cast<UINT>(dpi));
  // The resource's image nearest that size, scaled to it. Not shared: this object owns it.
  HICON icon = static_cast<HICON>(
      ::LoadImageW(module_, MAKEINTRESOURCEW(iconId_), IMAGE_ICON, cx, cy, LR_DEFAULTCOLOR));
  if (!icon) return;  // keep what the icon shows
  UniqueIcon old = std::exchange(icon_, UniqueIcon(icon));
  dpi_ = dpi;
  // The shell has the new image before the old one goes.
  if (visible_) notify(NIM_MODIFY);
}

NotifyIcon::~NotifyIcon() {
  if (visible_) notify(NIM_DELETE);
  ::DestroyWindow(hwnd_);
}

bool NotifyIcon::notify(DWORD message) {
  NOTIFYICONDATAW nid{};
  nid.cbSize = sizeof(nid);
  nid.hWnd = hwnd_;
  nid.uID = 1;
  nid.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_SHOWTIP;
  nid.uCallbackMessage = kCallbackMessage;
  nid.hIcon = icon();
  wcsncpy(nid.szTip, hint_.c_str(), ARRAYSIZE(nid.szTip) - 1);
  return ::Shell_NotifyIconW(message, &nid);
}

void NotifyIcon::add() {
  notify(NIM_ADD);
  NOTIFYICONDATAW nid{};
  nid.cbSize = sizeof(nid);
  nid.hWnd = hwnd_;
  nid.uID = 1;
  nid.uVersion = NOTIFYICON_VERSION_4;
  version4_ = ::Shell_NotifyIconW(NIM_SETVERSION, &nid);
}

void NotifyIcon::setHint(const std::wstring& hint) {
  hint_ = hint;
  if (visible_) notify(NIM_MODIFY);
}

void NotifyIcon::setVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  if (visible)
    add();
  else
    notify(NIM_DELETE);
}

void NotifyIcon::notified(WPARAM wp, LPARAM lp) {
  // The current protocol: the event in the low word of lParam, the point (in screen pixels) in
  // wParam; a left click comes as NIN_SELECT, Enter or Space as NIN_KEYSELECT, a right click and
  // the menu key as WM_CONTEXTMENU. The old one: the mouse message itself in lParam.
  const UINT event = version4_ ? LOWORD(lp) : static_cast<UINT>(lp);
  POINT at;
  if (version4_)
    at = POINT{GET_X_LPARAM(wp), GET_Y_LPARAM(wp)};
  else
    ::GetCursorPos(&at);
  const bool select = version4_ ? (event == NIN_SELECT || event == NIN_KEYSELECT) : event == WM_LBUTTONUP;
  const bool context =
      version4_ ? event == WM_CONTEXTMENU : (event == WM_RBUTTONUP || event == WM_CONTEXTMENU);
  if (select && onClick) onClick();
  if (context && menu) menu->popup(hwnd_, at);
}

LRESULT CALLBACK NotifyIcon::wndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept {
  return dispatch(hwnd, msg, wp, lp, [&] { return handleMessage(hwnd, msg, wp, lp); });
}

LRESULT NotifyIcon::handleMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto* self = reinterpret_cast<NotifyIcon*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self && msg == self->taskbarCreated_ && self->taskbarCreated_) {
    // A new taskbar knows nothing of the icon or of the protocol it asked for.
    if (self->visible_) self->add();
    return 0;
  }
  if (self && msg == WM_DPICHANGED) {
    self->loadIcon(HIWORD(wp));
    return 0;
  }
  if (self && msg == WM_DISPLAYCHANGE) self->loadIcon(static_cast<int>(::GetDpiForWindow(hwnd)));
  if (self && msg == kCallbackMessage) {
    self->notified(wp, lp);
    return 0;
  }
  return ::DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace quorvel::ui
