#include "ui/shape_win.h"

#include <algorithm>

#include "ui/application_win.h"
#include "ui/exception_boundary_win.h"
#include "ui/form_win.h"
#include "ui/window_class_win.h"

namespace quorvel::ui {

Shape::Shape(Component* owner, std::string name, DesignRect rect, Kind kind, COLORREF fill, COLORREF pen)
    : Control(owner, std::move(name), rect), kind_(kind), fill_(fill), pen_(pen) {}

void Shape::create() {
  ensureWindowClass(L"QuorvelShape", &Shape::wndProc);
  createWindow(L"QuorvelShape", WS_VISIBLE);
}

void Shape::setFill(COLORREF fill) {
  if (fill == fill_) return;
  fill_ = fill;
  if (hwnd_) ::InvalidateRect(hwnd_, nullptr, FALSE);
}

LRESULT CALLBACK Shape::wndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept {
  return dispatch(hwnd, msg, wp, lp, [&]() -> LRESULT {
    if (msg == WM_ERASEBKGND) return 1;
    if (msg == WM_PAINT) {
      const PaintDc dc(hwnd);
      auto* self = static_cast<Shape*>(Control::fromHandle(hwnd));
      RECT r;
      ::GetClientRect(hwnd, &r);
      // The parent's white shows around a circle.
      ::FillRect(dc.get(), &r, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
      if (self) {
        const UniqueBrush brush(::CreateSolidBrush(self->fill_));
        const UniquePen pen(::CreatePen(PS_SOLID, 1, self->pen_));
        SelectObjectScope b(dc.get(), brush.get()), p(dc.get(), pen.get());
        if (self->kind_ == Kind::Circle) {
          // A circle of the smaller side, centred, as a shape control draws it.
          const int d = std::min(r.right, r.bottom);
          const int x = (r.right - d) / 2, y = (r.bottom - d) / 2;
          ::Ellipse(dc.get(), x, y, x + d, y + d);
        } else {
          ::Rectangle(dc.get(), 0, 0, r.right, r.bottom);
        }
      }
      return 0;
    }
    return ::DefWindowProcW(hwnd, msg, wp, lp);
  });
}

}  // namespace quorvel::ui
