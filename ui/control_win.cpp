/*
 * Ties each native child window to its Control object and routes messages to it. createWindow
 * builds the window at a position and size scaled for the owning form's dpi. It stores the object
 * pointer both as a window property and as the subclass reference data. The parent's procedure
 * passes notifications to reflect, which finds the child's object through the property and calls
 * its virtual handlers. Messages sent to the child itself go through subclassProc, which runs
 * accessibility, filterMessage and the mouse callbacks inside guarded. Both WM_NCDESTROY and the
 * destructor remove the property and the subclass.
 */
#include "ui/control_win.h"

#include <commctrl.h>
#include <windowsx.h>

#include "ui/application_win.h"
#include "ui/exception_boundary_win.h"
#include "ui/form_win.h"
#include "ui/panel_win.h"
#include "ui/window_class_win.h"
#include "support/wide_strings_win.h"

namespace quorvel::ui {

namespace {
// Each control's window stores its Control pointer under this property name; fromHandle reads it,
// so a window without it maps to null.
constexpr wchar_t kControlProp[] = L"QuorvelControl";
}  // namespace

Control::Control(Component* owner, std::string name, DesignRect rect)
    : Component(owner, std::move(name)), rect_(rect) {}

// Removing the subclass and property before DestroyWindow keeps the destroy messages from reaching
// subclassProc while the object is being destroyed.
Control::~Control() {
  if (hwnd_ && ::IsWindow(hwnd_)) {
    ::RemoveWindowSubclass(hwnd_, &Control::subclassProc, 1);
    ::RemovePropW(hwnd_, kControlProp);
    ::DestroyWindow(hwnd_);
  }
}

// Walks the whole owner chain, so a control on a panel on a form still finds the form; null when
// no form is an ancestor.
Form* Control::form() const {
  for (Component* c = owner(); c; c = c->owner())
    if (auto* f = dynamic_cast<Form*>(c)) return f;
  return nullptr;
}

// Only the direct owner counts, and its handle is null until that window exists; any other kind of
// owner gives null.
HWND Control::parentHandle() const {
  if (auto* c = dynamic_cast<Control*>(owner())) return c->handle();
  if (auto* f = dynamic_cast<Form*>(owner())) return f->handle();
  return nullptr;
}

Color Control::backgroundBehind() const {
  if (const auto* panel = dynamic_cast<const Panel*>(owner())) return panel->background;
  if (const Form* f = form()) return f->background();
  return clWindow;
}

// Without a form, design pixels pass unscaled; with a form at 144 dpi, 100 becomes 150.
int Control::scale(int n) const {
  const Form* f = form();
  return f ? f->scale(n) : n;
}

void Control::createWindow(const wchar_t* className, DWORD style, DWORD exStyle) {
  const std::wstring text = toWide(caption_);
  // WS_CHILD is always added. The width here is rect_.w, not scaledWidth; the layout that called
  // create repositions the window right after.
  hwnd_ = ui::createWindow(exStyle, className, text.c_str(), style | WS_CHILD, scale(rect_.x), scale(rect_.y),
                           scale(rect_.w), scale(rect_.h), parentHandle());
  ::SetPropW(hwnd_, kControlProp, this);
  ::SetWindowSubclass(hwnd_, &Control::subclassProc, 1, reinterpret_cast<DWORD_PTR>(this));
}

void Control::layout() {
  // create runs only while there is no window; later calls, such as after a dpi change, only
  // reposition and refont.
  if (!hwnd_) create();
  ::SetWindowPos(hwnd_, nullptr, scale(rect_.x), scale(rect_.y), scaledWidth(), scale(rect_.h),
                 SWP_NOZORDER | SWP_NOACTIVATE);
  applyFont();
  for (const auto& child : components())
    if (auto* control = dynamic_cast<Control*>(child.get())) control->layout();
}

void Control::applyFont() {
  if (const Form* f = form()) ::SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(f->font()), TRUE);
}

bool Control::visible() const {
  return hwnd_ && (::GetWindowLongW(hwnd_, GWL_STYLE) & WS_VISIBLE);
}
void Control::setVisible(bool v) {
  if (hwnd_) ::ShowWindow(hwnd_, v ? SW_SHOWNA : SW_HIDE);
}
bool Control::enabled() const {
  return hwnd_ && ::IsWindowEnabled(hwnd_);
}
void Control::setEnabled(bool e) {
  if (!hwnd_) return;
  // A control disabled while it has the focus takes the focus with it (no window has it then, and
  // the keyboard reaches nothing); enabled again while none took it meanwhile, it gets it back.
  if (!e && ::GetFocus() == hwnd_) refocus_ = true;
  ::EnableWindow(hwnd_, e);
  if (e && refocus_) {
    refocus_ = false;
    HWND focus = ::GetFocus();
    // The focus is restored only when no window or the top-level window itself holds it, so a
    // focus the user moved elsewhere is left alone.
    if (!focus || focus == ::GetAncestor(hwnd_, GA_ROOT)) ::SetFocus(hwnd_);
  }
}
void Control::setCaption(const std::u16string& text) {
  Component::setCaption(text);
  if (hwnd_) ::SetWindowTextW(hwnd_, toWide(text).c_str());
}
void Control::setDesignWidth(int designPixels) {
  // The value stays in design pixels, so every later layout rescales it for the current dpi.
  designWidth_ = designPixels;
  // The whole layout of the control, so that a drop-down keeps the height of its list.
  if (hwnd_) layout();
}

std::optional<AccessibleFacts> Control::accessibleFacts() const {
  const long role = accessibleRole();
  // With neither a name callback nor a role, the system answers alone; otherwise the name is
  // filled only when the callback is set.
  if (!accessibleName && !role) return std::nullopt;
  AccessibleFacts facts;
  if (accessibleName) facts.name = accessibleName();
  facts.role = role;
  return facts;
}

int Control::scaledWidth() const {
  // Any negative value, such as the default -1, falls back to the layout's width; 200 at 120 dpi
  // gives 250.
  return scale(designWidth_ >= 0 ? designWidth_ : rect_.w);
}

Control* Control::fromHandle(HWND hwnd) {
  if (!hwnd) return nullptr;
  // Only our controls carry this property; other child windows are none of ours.
  return static_cast<Control*>(::GetPropW(hwnd, kControlProp));
}

// The form's handleMessage calls this first. A message whose sender is not one of these controls
// returns false, and the parent handles it itself.
bool Control::reflect(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
  switch (msg) {
    case WM_COMMAND:
      // For control notifications, lParam is the child's handle and HIWORD(wp) is the code. Menu
      // and accelerator commands carry lParam 0, match no control and stay with the parent.
      if (Control* c = fromHandle(reinterpret_cast<HWND>(lp))) {
        result = 0;
        return c->onCommand(HIWORD(wp));
      }
      return false;
    case WM_DRAWITEM: {
      auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
      // Menu items have no window of their own, so owner-drawn menus are never routed to a
      // control.
      if (dis->CtlType == ODT_MENU) return false;
      if (Control* c = fromHandle(dis->hwndItem)) {
        result = TRUE;
        return c->onDrawItem(*dis);
      }
      return false;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
      if (Control* c = fromHandle(reinterpret_cast<HWND>(lp))) {
        // A null brush leaves the system's default colours by returning false.
        if (HBRUSH b = c->onCtlColor(reinterpret_cast<HDC>(wp))) {
          result = reinterpret_cast<LRESULT>(b);
          return true;
        }
      }
      return false;
    case WM_SETCURSOR:
      // A child asks its parent first (DefWindowProc); the class cursor applies otherwise.
      if (LOWORD(lp) != HTCLIENT) return false;
      // For WM_SETCURSOR, wParam is the window under the cursor.
      if (Control* c = fromHandle(reinterpret_cast<HWND>(wp))) {
        if (HCURSOR cursor = c->cursor()) {
          ::SetCursor(cursor);
          result = TRUE;
          return true;
        }
      }
      return false;
    default:
      return false;
  }
}

LRESULT CALLBACK Control::subclassProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR,
                                       DWORD_PTR ref) noexcept {
  auto* self = reinterpret_cast<Control*>(ref);
  if (msg == WM_GETOBJECT) {
    LRESULT answer = 0;
    guarded(hwnd, [&] {
      // A zero answer falls through to the normal chain, so the window class's own object is used.
      // The callback re-reads the facts on each query, so the name reported is always the current
      // one.
      if (self->accessibleFacts())
        answer = answerGetObject(hwnd, wp, lp, self->lifetime(),
                                 [self] { return self->accessibleFacts().value_or(AccessibleFacts{}); });
    });
    if (answer) return answer;
  }
  // On WM_NCDESTROY the filter is skipped, so no filter can stop the detaching below.
  if (msg != WM_NCDESTROY) {
    LRESULT result = 0;
    bool handled = false;
    guarded(hwnd, [&] { handled = self->filterMessage(msg, wp, lp, result); });
    if (handled) return result;
  }
  // The control handles the release first, then the callback gets 1 for right or 0 for left, with
  // a screen point converted before that.
  if ((msg == WM_RBUTTONUP || msg == WM_LBUTTONUP) && self->onMouseUp) {
    POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
    ::ClientToScreen(hwnd, &pt);
    const LRESULT r = ::DefSubclassProc(hwnd, msg, wp, lp);
    // The control has had the message already: a failure of the handler changes no answer.
    guarded(hwnd, [&] { self->onMouseUp(msg == WM_RBUTTONUP ? 1 : 0, pt); });
    return r;
  }
  if ((msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_MBUTTONDOWN) && self->onMouseDown) {
    POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
    ::ClientToScreen(hwnd, &pt);
    // The buttons are numbered 0 for left, 1 for right and 2 for middle. Returning 0 without
    // DefSubclassProc means the control never processes the press itself.
    const int button = msg == WM_LBUTTONDOWN ? 0 : msg == WM_RBUTTONDOWN ? 1 : 2;
    guarded(hwnd, [&] { self->onMouseDown(button, pt); });
    return 0;
  }
  if (msg == WM_NCDESTROY) {
    ::RemoveWindowSubclass(hwnd, &Control::subclassProc, 1);
    ::RemovePropW(hwnd, kControlProp);
    // With hwnd_ null, the accessors treat the control as windowless and the destructor does not
    // destroy the window again.
    self->hwnd_ = nullptr;
  }
  return ::DefSubclassProc(hwnd, msg, wp, lp);
}

}  // namespace quorvel::ui
