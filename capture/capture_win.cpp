#include "capture/capture_win.h"

#include <dwmapi.h>

#include "support/blit_win.h"
#include "support/enumerate_win.h"

namespace quorvel {

TCapture::TCapture() : FDC(nullptr) {}

TCapture::~TCapture() = default;

void TCapture::Capture(HDC canvas, const RECT& r) {
  const int width = r.right - r.left, height = r.bottom - r.top;
  // An empty rectangle copies nothing; any other copy the system refuses is an error, never a
  // picture that happens to be black.
  if (width > 0 && height > 0)
    bitBlt(canvas, 0, 0, width, height, FDC.get(), r.left, r.top, SRCCOPY | CAPTUREBLT,
           "The screen could not be copied");
  if (FShowCursor) DrawMouse(canvas, r.left, r.top);
  ::GdiFlush();
}

void TCapture::Capture(ui::Bitmap& bitmap, const RECT& r) {
  bitmap.setSize(r.right - r.left, r.bottom - r.top);
  Capture(bitmap.dc(), r);
}

void TCapture::Capture(ui::Bitmap& bitmap, HWND h, RECT& r) {
  RECT bounds{};
  if (!h) {
    const auto list = monitors();
    const int i = GetCursorMonitor();
    if (i >= 0 && i < static_cast<int>(list.size())) bounds = list[i];
  } else {
    bounds = windowBounds(h);
  }
  const int width = bounds.right - bounds.left, height = bounds.bottom - bounds.top;
  bitmap.setSize(width, height);
  r = RECT{bounds.left, bounds.top, bounds.left + width, bounds.top + height};
  Capture(bitmap.dc(), r);
}

void TCapture::DrawMouse(HDC canvas, int left, int top) {
  // The structure's real size: a fixed 20 would make the call fail in a 64-bit process.
  CURSORINFO ci{};
  ci.cbSize = sizeof(ci);
  if (!::GetCursorInfo(&ci) || !ci.hCursor) return;
  int x = ci.ptScreenPos.x - left;
  int y = ci.ptScreenPos.y - top;
  ICONINFO ii{};
  if (::GetIconInfo(ci.hCursor, &ii)) {
    // Copies made for us: ours to delete.
    const UniqueBitmap mask(ii.hbmMask), color(ii.hbmColor);
    x -= static_cast<int>(ii.xHotspot);
    y -= static_cast<int>(ii.yHotspot);
  }
  ::DrawIconEx(canvas, x, y, ci.hCursor, 0, 0, 0, nullptr, DI_NORMAL | DI_COMPAT);
}

std::vector<RECT> TCapture::monitors() {
  std::vector<RECT> list;
  enumDisplayMonitors(nullptr, nullptr, [&](HMONITOR, const RECT& rect) {
    list.push_back(rect);
    return true;
  });
  return list;
}

int TCapture::GetCursorMonitor() const {
  POINT pt{};
  ::GetCursorPos(&pt);
  HMONITOR target = ::MonitorFromPoint(pt, MONITOR_DEFAULTTONEAREST);
  auto mi = sizedStruct<MONITORINFO>();
  if (!::GetMonitorInfoW(target, &mi)) return 0;
  const auto list = monitors();
  for (std::size_t i = 0; i < list.size(); ++i)
    if (::EqualRect(&list[i], &mi.rcMonitor)) return static_cast<int>(i);
  return 0;
}

RECT TCapture::windowBounds(HWND h) {
  RECT r{};
  BOOL composition = FALSE;
  if (SUCCEEDED(::DwmIsCompositionEnabled(&composition)) && composition &&
      SUCCEEDED(::DwmGetWindowAttribute(h, DWMWA_EXTENDED_FRAME_BOUNDS, &r, sizeof(r))))
    return r;
  r = RECT{};
  ::GetWindowRect(h, &r);
  return r;
}

}  // namespace quorvel
