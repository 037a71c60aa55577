#include "ui/panel_win.h"

#include <algorithm>

#include "ui/application_win.h"
#include "ui/card_panel_win.h"
#include "ui/exception_boundary_win.h"
#include "ui/form_win.h"
#include "ui/system_color_win.h"
#include "ui/window_class_win.h"

namespace quorvel::ui {

Panel::Panel(Component* owner, std::string name, DesignRect rect) : Control(owner, std::move(name), rect) {}

void Panel::create() {
  ensureWindowClass(L"QuorvelPanel", &Panel::wndProc);
  createWindow(L"QuorvelPanel", WS_VISIBLE | WS_CLIPSIBLINGS, WS_EX_CONTROLPARENT);
}

void Panel::layout() {
  // Cards fill their card panel.
  if (auto* parent = dynamic_cast<CardPanel*>(owner()))
    rect_ = {0, 0, parent->designRect().w, parent->designRect().h};
  Control::layout();
}

LRESULT CALLBACK Panel::wndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept {
  return dispatch(hwnd, msg, wp, lp, [&]() -> LRESULT {
    // The controls' notifications come here from the controls on the panel.
    LRESULT result = 0;
    if (Control::reflect(msg, wp, lp, result)) return result;
    if ((msg == WM_CTLCOLORSTATIC || msg == WM_CTLCOLORBTN) &&
        !Control::fromHandle(reinterpret_cast<HWND>(lp))) {
      // A system control of the panel's own (a group frame and its caption) stands on the panel's
      // colour, not on the system's grey.
      auto* self = Control::fromHandle(hwnd);
      const Color color = self ? static_cast<Panel*>(self)->background : clWindow;
      const HDC dc = reinterpret_cast<HDC>(wp);
      ::SetBkColor(dc, rgbOf(color));
      ::SetTextColor(dc, rgbOf(textColorOn(color)));
      return reinterpret_cast<LRESULT>(colorBrush(dc, color));
    }
    if (msg == WM_ERASEBKGND) {
      auto* self = Control::fromHandle(hwnd);
      RECT r;
      ::GetClientRect(hwnd, &r);
      const HDC dc = reinterpret_cast<HDC>(wp);
      ::FillRect(dc, &r, colorBrush(dc, self ? static_cast<Panel*>(self)->background : clWindow));
      return 1;
    }
    return ::DefWindowProcW(hwnd, msg, wp, lp);
  });
}

}  // namespace quorvel::ui
