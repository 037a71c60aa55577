/*
 * Shows premultiplied BGRA pixels in a window class of its own. Each paint blends the picture over
 * the background colour into a buffer the size of the client area and copies it to the screen in
 * one call, so the erase is skipped. Pixels outside the picture show the plain background. A click
 * is a left press followed by a release inside the control, tracked with mouse capture.
 */
#include "ui/image_win.h"

#include <windowsx.h>

#include <utility>

#include "support/dib_info_win.h"
#include "support/gdi_owners_win.h"
#include "ui/exception_boundary_win.h"
#include "ui/system_color_win.h"
#include "ui/window_class_win.h"

namespace quorvel::ui {

Image::Image(Component* owner, std::string name, DesignRect rect, Color background, bool clickable)
    : Control(owner, std::move(name), rect), background_(background), clickable_(clickable) {}

void Image::create() {
  ensureWindowClass(L"QuorvelImage", &Image::wndProc);
  createWindow(L"QuorvelImage", WS_VISIBLE);
}

void Image::setPicture(std::vector<uint8_t> bgra, int width, int height) {
  bgra_ = std::move(bgra);
  width_ = width;
  height_ = height;
  if (hwnd_) ::InvalidateRect(hwnd_, nullptr, FALSE);
}

HCURSOR Image::cursor() const {
  return clickable_ ? ::LoadCursorW(nullptr, IDC_HAND) : nullptr;
}

void Image::paint(HDC target) const {
  RECT r;
  ::GetClientRect(hwnd_, &r);
  // An empty client area has nothing to draw, and it avoids a zero-sized buffer and bitmap.
  if (r.right <= 0 || r.bottom <= 0) return;
  // The picture over the background, blended here, and the whole control in one copy.
  std::vector<uint8_t> pixels(static_cast<std::size_t>(r.right) * r.bottom * 4);
  const COLORREF background = rgbOf(background_);
  const uint8_t back[3] = {GetBValue(background), GetGValue(background), GetRValue(background)};
  for (int y = 0; y < r.bottom; ++y) {
    for (int x = 0; x < r.right; ++x) {
      uint8_t* out = &pixels[(static_cast<std::size_t>(y) * r.right + x) * 4];
      // The index assumes setPicture's buffer holds width x height x 4 bytes; outside the picture
      // `in` is null and only the background shows.
      const uint8_t* in =
          x < width_ && y < height_ ? &bgra_[(static_cast<std::size_t>(y) * width_ + x) * 4] : nullptr;
      const int alpha = in ? in[3] : 0;
      for (int c = 0; c < 3; ++c)
        out[c] = static_cast<uint8_t>((in ? in[c] : 0) + back[c] * (255 - alpha) / 255);
      out[3] = 255;
    }
  }
  const BITMAPINFO info = topDownDibInfo(r.right, r.bottom);
  ::SetDIBitsToDevice(target, 0, 0, r.right, r.bottom, 0, 0, 0, r.bottom, pixels.data(), &info,
                      DIB_RGB_COLORS);
}

LRESULT CALLBACK Image::wndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept {
  return dispatch(hwnd, msg, wp, lp, [&]() -> LRESULT {
    auto* self = static_cast<Image*>(Control::fromHandle(hwnd));
    switch (msg) {
      case WM_ERASEBKGND:
        return 1;  // the paint covers every pixel
      case WM_PAINT: {
        const PaintDc dc(hwnd);
        if (self) self->paint(dc.get());
        return 0;
      }
      case WM_LBUTTONDOWN:
        ::SetCapture(hwnd);
        return 0;
      case WM_LBUTTONUP: {
        // Only a release while the capture is still held counts, so a press lost to another window
        // never clicks.
        const bool pressed = ::GetCapture() == hwnd;
        if (pressed) ::ReleaseCapture();
        RECT r;
        ::GetClientRect(hwnd, &r);
        const POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        // Releasing outside the client area cancels the click.
        if (pressed && ::PtInRect(&r, pt) && self && self->onClick) self->onClick();
        return 0;
      }
      default:
        return ::DefWindowProcW(hwnd, msg, wp, lp);
    }
  });
}

}  // namespace quorvel::ui
