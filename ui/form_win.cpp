#include "ui/form_win.h"

#include <windowsx.h>

#include <utility>

#include "ui/application_win.h"
#include "ui/button_win.h"
#include "ui/control_win.h"
#include "ui/dpi.h"
#include "ui/exception_boundary_win.h"
#include "ui/system_color_win.h"
#include "ui/window_class_win.h"
#include "support/system_library_win.h"
#include "support/wide_strings_win.h"

namespace quorvel::ui {

namespace {
constexpr wchar_t kFormProp[] = L"QuorvelForm";

// The first control that the Tab key stops at, in the order the system walks the children
// (containers marked as control parents are entered), or null.
HWND firstTabStop(HWND parent) {
  for (HWND h = ::GetWindow(parent, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
    if (!::IsWindowVisible(h) || !::IsWindowEnabled(h)) continue;
    if (::GetWindowLongW(h, GWL_STYLE) & WS_TABSTOP) return h;
    if (::GetWindowLongW(h, GWL_EXSTYLE) & WS_EX_CONTROLPARENT)
      if (HWND inner = firstTabStop(h)) return inner;
  }
  return nullptr;
}

void layoutTree(Component& c) {
  for (const auto& child : c.components())
    if (auto* control = dynamic_cast<Control*>(child.get())) control->layout();
}

BOOL CALLBACK tellColorsChanged(HWND child, LPARAM) {
  // Only top-level windows hear of it from the system; the controls (the drop-downs' lists, the
  // edits) keep brushes of their own that they renew on it.
  ::SendMessageW(child, WM_SYSCOLORCHANGE, 0, 0);
  return TRUE;
}

BOOL CALLBACK setVisualStyle(HWND child, LPARAM off) {
  // uxtheme.dll from the system folder only, and only when it is needed.
  using SetWindowThemeFn = HRESULT(WINAPI*)(HWND, LPCWSTR, LPCWSTR);
  static const auto setWindowTheme = [] {
    const HMODULE uxtheme = loadSystemLibrary(L"uxtheme.dll");
    return uxtheme ? reinterpret_cast<SetWindowThemeFn>(
                         reinterpret_cast<void*>(::GetProcAddress(uxtheme, "SetWindowTheme")))
                   : nullptr;
  }();
  if (!setWindowTheme) return FALSE;
  // A name that no style has: no visual style (an empty one does the same on Windows, but Wine
  // keeps its style for it). Null: the system's own again.
  setWindowTheme(child, off ? L" " : nullptr, off ? L" " : nullptr);
  return TRUE;
}

// A contrast theme turned on or off: Windows tells the top-level windows with WM_SETTINGCHANGE.
bool contrastSettingChanged(WPARAM wp, LPARAM lp) {
  if (wp == SPI_SETHIGHCONTRAST) return true;
  const auto* area = reinterpret_cast<const wchar_t*>(lp);
  return area && ::lstrcmpiW(area, L"ImmersiveColorSet") == 0;
}
}  // namespace

Form::Form(Component* owner, std::string name, FormStyle style)
    : Component(owner, std::move(name)), style_(std::move(style)) {}

Form::~Form() {
  if (hwnd_ && ::IsWindow(hwnd_)) {
    ::SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    ::RemovePropW(hwnd_, kFormProp);
    ::DestroyWindow(hwnd_);
  }
}

Form* Form::fromHandle(HWND hwnd) {
  return hwnd ? static_cast<Form*>(::GetPropW(hwnd, kFormProp)) : nullptr;
}

int Form::scale(int n) const {
  return scaleToDpi(n, dpi_);
}

void Form::createHandle(HWND owner) {
  HINSTANCE inst = Application::instance().hinstance();
  ensureWindowClass(style_.className.c_str(), &Form::wndProc, ::LoadIconW(inst, MAKEINTRESOURCEW(1)),
                    CS_DBLCLKS, style_.cursor);
  const std::wstring caption = toWide(caption_);
  createWindow(style_.exStyle, style_.className.c_str(), caption.c_str(), style_.style, CW_USEDEFAULT,
               CW_USEDEFAULT, 100, 100, owner, nullptr, this);
  dpi_ = static_cast<int>(::GetDpiForWindow(hwnd_));
  if (dpi_ <= 0) dpi_ = kDesignDpi;
  font_ = makeFont();
  sizeToClient();
  layoutControls();
  // Focus rectangles and access keys hidden until the keyboard is used, as the system's dialogs do.
  ::SendMessageW(hwnd_, WM_CHANGEUISTATE, MAKEWPARAM(UIS_INITIALIZE, 0), 0);
  styleControlsForColors();
}

void Form::sizeToClient() {
  // The frame as the window has it now (after a dpi change, the system's frame for the new dpi),
  // around the client area the design asks for.
  RECT window, client;
  ::GetWindowRect(hwnd_, &window);
  ::GetClientRect(hwnd_, &client);
  const int frameWidth = (window.right - window.left) - client.right;
  const int frameHeight = (window.bottom - window.top) - client.bottom;
  ::SetWindowPos(hwnd_, nullptr, 0, 0, scale(style_.clientWidth) + frameWidth,
                 scale(style_.clientHeight) + frameHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Form::placeForDpi(const RECT& suggested) {
  ::SetWindowPos(hwnd_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
  sizeToClient();
}

UniqueFont Form::makeFont() const {
  LOGFONTW lf{};
  lf.lfHeight = scale(style_.fontHeight);
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfQuality = CLEARTYPE_QUALITY;
  wcsncpy(lf.lfFaceName, style_.fontFace.c_str(), LF_FACESIZE - 1);
  return UniqueFont(::CreateFontIndirectW(&lf));
}

void Form::layoutControls() {
  layoutTree(*this);
}

void Form::show() {
  if (hwnd_) ::ShowWindow(hwnd_, SW_SHOW);
}
void Form::hide() {
  if (hwnd_) ::ShowWindow(hwnd_, SW_HIDE);
}
void Form::showModal() {
  if (modal_) {
    ::SetForegroundWindow(hwnd_);
    return;
  }
  // The modal loop counts as a handler of this form: its deferred destruction waits for the end.
  HandlerScope scope;
  modal_ = true;
  Form* main = Application::instance().mainForm();
  HWND mainHwnd = main && main != this ? main->handle() : nullptr;
  const bool disabled = mainHwnd && ::IsWindowEnabled(mainHwnd);
  if (disabled) ::EnableWindow(mainHwnd, FALSE);
  show();
  ::SetForegroundWindow(hwnd_);
  MSG msg;
  while (hwnd_ && ::IsWindowVisible(hwnd_)) {
    const BOOL r = ::GetMessageW(&msg, nullptr, 0, 0);
    if (r <= 0) {
      if (r == 0) ::PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    Application::instance().handleMessage(msg);
  }
  if (disabled && ::IsWindow(mainHwnd)) ::EnableWindow(mainHwnd, TRUE);
  modal_ = false;
}

bool Form::visible() const {
  return hwnd_ && ::IsWindowVisible(hwnd_);
}

void Form::centerOnScreen() {
  RECT r;
  ::GetWindowRect(hwnd_, &r);
  HMONITOR mon = ::MonitorFromWindow(hwnd_, MONITOR_DEFAULTTOPRIMARY);
  auto mi = sizedStruct<MONITORINFO>();
  ::GetMonitorInfoW(mon, &mi);
  const int w = r.right - r.left, h = r.bottom - r.top;
  const int x = mi.rcWork.left + ((mi.rcWork.right - mi.rcWork.left) - w) / 2;
  const int y = mi.rcWork.top + ((mi.rcWork.bottom - mi.rcWork.top) - h) / 2;
  ::SetWindowPos(hwnd_, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Form::close() {
  if (hwnd_) ::SendMessageW(hwnd_, WM_CLOSE, 0, 0);
}

void Form::buttonFocus(Button* button, bool gained) {
  if (!defaultButton_ || button == defaultButton_) return;
  const auto mark = [](Button* b, bool on) {
    if (b->handle())
      ::SendMessageW(b->handle(), BM_SETSTYLE, static_cast<WPARAM>(on ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON),
                     TRUE);
  };
  mark(defaultButton_, !gained);
  mark(button, gained);
}

POINT Form::keyboardMenuPoint(HWND target) const {
  if (target && target != hwnd_ && ::IsChild(hwnd_, target)) {
    RECT r;
    ::GetWindowRect(target, &r);
    return POINT{r.left, r.bottom};
  }
  POINT origin{0, 0};
  ::ClientToScreen(hwnd_, &origin);
  return origin;
}

void Form::keyboardMenu(HWND target) {
  const POINT at = keyboardMenuPoint(target);
  for (Control* c = Control::fromHandle(target); c; c = dynamic_cast<Control*>(c->owner()))
    if (c->onMouseUp) {
      c->onMouseUp(1, at);
      return;
    }
  if (onMouseUp) onMouseUp(1, at);
}

void Form::colorsChanged() {
  // Every colour is looked up as the window paints (see ui/system_color.h): telling the controls
  // and painting everything again is all a change needs, in every theme, even where the system's
  // contrast flag says nothing (Wine's stays off) while its colours change.
  styleControlsForColors();
  ::EnumChildWindows(hwnd_, &tellColorsChanged, 0);
  onColorsChanged();
  ::RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}

void Form::styleControlsForColors() {
  // A visual style draws a control in its own colours: a group's caption in the style's dark text
  // on a contrast theme's dark face. Windows turns the styles off in a contrast theme; where it
  // does not (Wine, or colours of the user's own), the form does it for its controls.
  const bool classic = contrastColorsNow();
  if (classic == classicControls_) return;
  classicControls_ = classic;
  ::EnumChildWindows(hwnd_, &setVisualStyle, classic ? 1 : 0);
}

void Form::setCaption(const std::u16string& text) {
  Component::setCaption(text);
  if (hwnd_) ::SetWindowTextW(hwnd_, toWide(text).c_str());
}

LRESULT Form::handleMessage(UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT result = 0;
  if (Control::reflect(msg, wp, lp, result)) return result;
  switch (msg) {
    case DM_GETDEFID:
      // Enter, with the focus on no push button: the default button.
      if (defaultButton_ && defaultButton_->handle())
        return MAKELRESULT(::GetDlgCtrlID(defaultButton_->handle()), DC_HASDEFID);
      break;
    case WM_COMMAND:
      // Enter or Escape when the system found no button under its identifier (one that lies on a
      // panel, say).
      if (lp == 0 && HIWORD(wp) == 0 && (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL)) {
        Button* b = LOWORD(wp) == IDOK ? defaultButton_ : cancelButton_;
        if (b && b->enabled())
          b->click();
        else if (LOWORD(wp) == IDCANCEL && !cancelButton_ && (style_.exStyle & WS_EX_DLGMODALFRAME))
          close();  // a dialog without a cancel button closes on Escape, as from its close box
        return 0;
      }
      break;
    case WM_ERASEBKGND: {
      if (!style_.eraseBackground) return 1;
      RECT r;
      ::GetClientRect(hwnd_, &r);
      const HDC dc = reinterpret_cast<HDC>(wp);
      ::FillRect(dc, &r, colorBrush(dc, style_.background));
      return 1;
    }
    case WM_SYSCOLORCHANGE:
      colorsChanged();
      break;
    case WM_SETTINGCHANGE:
      if (contrastSettingChanged(wp, lp)) colorsChanged();
      break;
    case WM_CLOSE:
      if (onCloseQuery()) ::DestroyWindow(hwnd_);
      return 0;
    case WM_HELP:
      return TRUE;  // no help system
    case WM_ACTIVATE:
      if (!focusesControls()) break;
      if (LOWORD(wp) == WA_INACTIVE) {
        HWND focus = ::GetFocus();
        if (focus && ::IsChild(hwnd_, focus)) lastFocus_ = focus;
        break;
      }
      if (!(lastFocus_ && ::IsWindow(lastFocus_) && ::IsChild(hwnd_, lastFocus_) &&
            ::IsWindowVisible(lastFocus_) && ::IsWindowEnabled(lastFocus_))) {
        // The first time: the default button where the form has one (Enter then answers as
        // it would without a focused control), else the first stop of the Tab key.
        HWND def = defaultButton_ ? defaultButton_->handle() : nullptr;
        lastFocus_ = def && ::IsWindowVisible(def) && ::IsWindowEnabled(def) ? def : firstTabStop(hwnd_);
      }
      if (lastFocus_) {
        ::SetFocus(lastFocus_);
        return 0;
      }
      break;
    case WM_CONTEXTMENU:
      // From the keyboard (no point): the menu of the control with the focus. A right click has
      // opened its menu at its release already.
      if (GET_X_LPARAM(lp) == -1 && GET_Y_LPARAM(lp) == -1) {
        // The control it came from: the one with the focus where the message passed up through
        // its parents (some systems name each parent on the way, not the control).
        HWND target = reinterpret_cast<HWND>(wp);
        HWND focus = ::GetFocus();
        if (focus && target && (focus == target || ::IsChild(target, focus))) target = focus;
        keyboardMenu(target);
        return 0;
      }
      break;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
      if (onMouseUp) {
        POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        ::ClientToScreen(hwnd_, &pt);
        onMouseUp(msg == WM_RBUTTONUP ? 1 : 0, pt);
        return 0;
      }
      break;
    case WM_DPICHANGED: {
      dpi_ = HIWORD(wp);
      const RECT* r = reinterpret_cast<const RECT*>(lp);
      // The controls hold the old font until the layout has given each the new one; only then
      // may it go.
      UniqueFont oldFont = std::exchange(font_, makeFont());
      placeForDpi(*r);
      layoutControls();
      ::RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
      return 0;
    }
    case WM_DESTROY:
      // The main form's end ends the message loop even when its own clean-up failed.
      guarded(hwnd_, [this] { onDestroy(); });
      if (Application::instance().mainForm() == this) ::PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return ::DefWindowProcW(hwnd_, msg, wp, lp);
}

LRESULT CALLBACK Form::wndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept {
  if (msg == WM_NCCREATE) {
    auto* self = static_cast<Form*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
    self->hwnd_ = hwnd;
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    ::SetPropW(hwnd, kFormProp, self);
  }
  auto* self = reinterpret_cast<Form*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!self) return ::DefWindowProcW(hwnd, msg, wp, lp);
  if (msg == WM_NCDESTROY) {
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    ::RemovePropW(hwnd, kFormProp);
    self->hwnd_ = nullptr;
    return ::DefWindowProcW(hwnd, msg, wp, lp);
  }
  return dispatch(hwnd, msg, wp, lp, [&] { return self->handleMessage(msg, wp, lp); });
}

}  // namespace quorvel::ui
