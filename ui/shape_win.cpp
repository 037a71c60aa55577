#include "ui/shape_win.h"

#include <algorithm>

#include "ui/application_win.h"
#include "ui/exception_boundary_win.h"
#include "ui/form_win.h"
#include "ui/system_color_win.h"
#include "ui/window_class_win.h"

namespace quorvel::ui {

Shape::Shape(Component* owner, std::string name, DesignRect rect, Kind kind, Color fill, Color pen)
    : Control(owner, std::move(name), rect), kind_(kind), fill_(fill), pen_(pen) {}

void Shape::create() {
  ensureWindowClass(L"QuorvelShape", &Shape::wndProc);
  // Controls placed on the shape (labels over a badge) keep their own pixels.
  createWindow(L"QuorvelShape", WS_VISIBLE | WS_CLIPSIBLINGS);
}

void Shape::setFill(Color fill) {
  if (fill == fill_) return;
  fill_ = fill;
  if (hwnd_) ::InvalidateRect(hwnd_, nullptr, FALSE);
}

void Shape::paint(HDC target) const {
  RECT r;
  ::GetClientRect(hwnd_, &r);
  if (r.right <= 0 || r.bottom <= 0) return;
  // Drawn in a bitmap and copied in one go: the colour picker repaints the swatch ten times a
  // second, and a white fill followed by the shape would flash.
  const UniqueMemDc mem(::CreateCompatibleDC(target));
  const UniqueBitmap bitmap(::CreateCompatibleBitmap(target, r.right, r.bottom));
  if (!mem || !bitmap) return;
  SelectObjectScope useBitmap(mem.get(), bitmap.get());
  // The parent's colour shows around a circle.
  ::FillRect(mem.get(), &r, colorBrush(mem.get(), backgroundBehind()));
  const UniqueBrush brush(::CreateSolidBrush(rgbOf(fill_)));
  const UniquePen pen(::CreatePen(PS_SOLID, scale(1), rgbOf(pen_)));
  SelectObjectScope useBrush(mem.get(), brush.get()), usePen(mem.get(), pen.get());
  if (kind_ == Kind::Circle) {
    // A circle of the smaller side, centred, as a shape control draws it.
    const int d = std::min(r.right, r.bottom);
    const int x = (r.right - d) / 2, y = (r.bottom - d) / 2;
    ::Ellipse(mem.get(), x, y, x + d, y + d);
  } else {
    ::Rectangle(mem.get(), 0, 0, r.right, r.bottom);
  }
  ::BitBlt(target, 0, 0, r.right, r.bottom, mem.get(), 0, 0, SRCCOPY);
}

LRESULT CALLBACK Shape::wndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept {
  return dispatch(hwnd, msg, wp, lp, [&]() -> LRESULT {
    auto* self = static_cast<Shape*>(Control::fromHandle(hwnd));
    switch (msg) {
      case WM_ERASEBKGND:
        return 1;  // the paint covers every pixel
      case WM_PAINT: {
        const PaintDc dc(hwnd);
        if (self) self->paint(dc.get());
        return 0;
      }
      case WM_PRINTCLIENT:
        if (self) self->paint(reinterpret_cast<HDC>(wp));
        return 0;
      default:
        return ::DefWindowProcW(hwnd, msg, wp, lp);
    }
  });
}

}  // namespace quorvel::ui
