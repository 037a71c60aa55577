#include "capture/capture_win.h"

#include <dwmapi.h>

#include <mshtml.h>
#include <wrl/client.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "capture/automation_win.h"
#include "capture/pointer.h"
#include "capture/web_browser_win.h"
#include "support/blit_win.h"
#include "support/error.h"
#include "support/enumerate_win.h"
#include "support/scope_exit.h"

namespace quorvel {

TCapture::TCapture() : FDC(nullptr) {}

TCapture::~TCapture() = default;

void TCapture::Capture(HDC canvas, const RECT& r, RowGate* rows) {
  const int width = r.right - r.left, height = r.bottom - r.top;
  // The pointer is taken at the start and drawn at the end, where it was: the rows from its top
  // down are final only then.
  const std::optional<PointerShot> pointer = FShowCursor ? PointerNow(r.left, r.top) : std::nullopt;
  const int pointerTop = pointer ? std::clamp(pointer->y, 0, std::max(height, 0)) : std::max(height, 0);
  // An empty rectangle copies nothing; any other copy the system refuses is an error, never a
  // picture that happens to be black. For a reader of the rows, the copy goes in bands, each
  // told as soon as it is there.
  if (width > 0 && height > 0) {
    const int band = rows ? std::max(32, (height + 15) / 16) : height;
    for (int y = 0; y < height; y += band) {
      const int h = std::min(band, height - y);
      bitBlt(canvas, 0, y, width, h, FDC.get(), r.left, r.top + y, SRCCOPY | CAPTUREBLT,
             "The screen could not be copied");
      if (rows) {
        ::GdiFlush();
        rows->open(std::min(y + h, pointerTop));
      }
    }
  }
  if (pointer) DrawPointer(canvas, *pointer);
  ::GdiFlush();
  if (rows) rows->open(std::max(height, 0));
}

void TCapture::Capture(ui::Bitmap& bitmap, const RECT& r) {
  bitmap.setSize(r.right - r.left, r.bottom - r.top);
  Capture(bitmap.dc(), r);
}

RECT TCapture::Bounds(HWND h) const {
  RECT bounds{};
  if (!h) {
    const auto list = monitors();
    const int i = GetCursorMonitor();
    if (i >= 0 && i < static_cast<int>(list.size())) bounds = list[i];
  } else {
    bounds = windowBounds(h);
  }
  return bounds;
}

void TCapture::Capture(ui::Bitmap& bitmap, HWND h, RECT& r) {
  const RECT bounds = Bounds(h);
  const int width = bounds.right - bounds.left, height = bounds.bottom - bounds.top;
  bitmap.setSize(width, height);
  r = RECT{bounds.left, bounds.top, bounds.left + width, bounds.top + height};
  Capture(bitmap.dc(), r);
}

namespace {

using Microsoft::WRL::ComPtr;

// The page's size: the body's, the root element's and every frame's scroll extent, the widest and
// tallest. Throws Error where the design gives up (no body, a value that is not an integer).
SIZE pageSize(IDispatch* document) {
  const int edge = ::GetSystemMetrics(SM_CXEDGE), scrollBar = ::GetSystemMetrics(SM_CXVSCROLL);
  const ComPtr<IDispatch> body = dispatchObject(document, L"body");
  Variant value;
  dispatchGet(body.Get(), L"scrollWidth", value);
  int w = integerOfText(value) + edge + scrollBar + 6;
  Variant heightValue;
  dispatchGet(body.Get(), L"scrollHeight", heightValue);
  int h = integerOfText(heightValue);
  auto widen = [&](IHTMLElement* element) {
    ComPtr<IHTMLElement2> element2;
    if (!element || FAILED(element->QueryInterface(IID_PPV_ARGS(&element2)))) return;
    long sw = 0, sh = 0;
    checkHresult(element2->get_scrollWidth(&sw), "scrollWidth");
    checkHresult(element2->get_scrollHeight(&sh), "scrollHeight");
    w = std::max(w, static_cast<int>(sw));
    h = std::max(h, static_cast<int>(sh));
  };
  ComPtr<IHTMLDocument2> document2;
  if (SUCCEEDED(document->QueryInterface(IID_PPV_ARGS(&document2)))) {
    ComPtr<IHTMLElement> element;
    checkHresult(document2->get_body(&element), "body");
    widen(element.Get());
  }
  ComPtr<IHTMLDocument3> document3;
  if (SUCCEEDED(document->QueryInterface(IID_PPV_ARGS(&document3)))) {
    ComPtr<IHTMLElement> element;
    checkHresult(document3->get_documentElement(&element), "documentElement");
    widen(element.Get());
  }
  // Frames: the first one that refuses (another origin) ends the scan; what was gathered stands.
  try {
    const ComPtr<IDispatch> frames = dispatchObject(document, L"frames");
    Variant length;
    dispatchGet(frames.Get(), L"length", length);
    const int n = integerOfText(length);
    for (int i = 0; i < n; ++i) {
      VARIANT index;
      ::VariantInit(&index);
      index.vt = VT_I4;
      index.lVal = i;
      const ComPtr<IDispatch> frame = dispatchObject(frames.Get(), L"item", {index});
      const ComPtr<IDispatch> frameDocument = dispatchObject(frame.Get(), L"document");
      const ComPtr<IDispatch> root = dispatchObject(frameDocument.Get(), L"documentElement");
      Variant fw, fh;
      dispatchGet(root.Get(), L"scrollWidth", fw);
      w = std::max(w, integerOfText(fw));
      dispatchGet(root.Get(), L"scrollHeight", fh);
      h = std::max(h, integerOfText(fh));
    }
  } catch (const std::exception&) {
  }
  if (w < 100) w = 1024;
  if (h < 100) h = 768;
  return SIZE{w, h};
}

// The largest picture this program makes: a 32-bit bitmap whose bytes a signed 32-bit size can
// count, as the system's bitmap calls do.
bool fitsOnePicture(int width, int height) {
  return static_cast<std::int64_t>(width) * height * 4 <= INT32_MAX;
}

[[noreturn]] void tooLarge(int width, int height) {
  throw Error("The page is too large to capture in one picture (" + std::to_string(width) + " x " +
              std::to_string(height) + " pixels).");
}

}  // namespace

void TCapture::Capture(ui::Bitmap& bitmap, TWebBrowser& browser) {
  const ComPtr<IDispatch> document = browser.Document();
  if (!document) return;
  SIZE size{};
  try {
    size = pageSize(document.Get());
  } catch (const std::exception&) {
    return;  // the page's size cannot be read: nothing has been touched
  }
  const int w = static_cast<int>(size.cx), h = static_cast<int>(size.cy);
  if (!fitsOnePicture(w, h)) tooLarge(w, h);
  ui::Bitmap image;
  try {
    image.setSize(w, h);
  } catch (const std::exception&) {
    tooLarge(w, h);
  }
  // The control takes the page's full size for the drawing, and its place in the window after.
  const auto restore = scopeExit([&] { browser.setAlignClient(true); });
  browser.setAlignClient(false);
  browser.setSize(w, h);
  try {
    ComPtr<IViewObject> view;
    if (SUCCEEDED(document.As(&view))) {
      RECTL bounds{0, 0, w, h};
      checkHresult(view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, image.dc(), &bounds, nullptr,
                              nullptr, 0),
                   "The page could not be drawn");
      ::GdiFlush();
      bitmap.setSize(browser.width(), browser.height());
      ::BitBlt(bitmap.dc(), 0, 0, w, h, image.dc(), 0, 0, SRCCOPY);
      // The vertical scroll bar's strip comes off the right edge.
      const int cut = ::GetSystemMetrics(SM_CXEDGE) + ::GetSystemMetrics(SM_CXVSCROLL);
      const int width = std::max(bitmap.width() - cut, 0);
      ui::Bitmap cropped(width, bitmap.height());
      if (width > 0 && bitmap.height() > 0)
        ::BitBlt(cropped.dc(), 0, 0, width, bitmap.height(), bitmap.dc(), 0, 0, SRCCOPY);
      ::GdiFlush();
      bitmap = std::move(cropped);
    }
  } catch (const std::exception&) {
    // The bitmap stays as far as it got.
  }
}

std::optional<TCapture::PointerShot> TCapture::PointerNow(int left, int top) {
  // The structure's real size: a fixed 20 would make the call fail in a 64-bit process.
  CURSORINFO ci{};
  ci.cbSize = sizeof(ci);
  if (!::GetCursorInfo(&ci) || !ci.hCursor) return std::nullopt;
  // A hidden pointer, or one the system does not draw during touch or pen input, is not on the
  // screen: it is not in the picture either.
  static_assert(kPointerShowing == CURSOR_SHOWING && kPointerSuppressed == CURSOR_SUPPRESSED);
  if (!pointerShows(ci.flags)) return std::nullopt;
  PointerShot shot{ci.hCursor, ci.ptScreenPos.x - left, ci.ptScreenPos.y - top};
  ICONINFO ii{};
  if (::GetIconInfo(ci.hCursor, &ii)) {
    // Copies made for us: ours to delete.
    const UniqueBitmap mask(ii.hbmMask), color(ii.hbmColor);
    shot.x -= static_cast<int>(ii.xHotspot);
    shot.y -= static_cast<int>(ii.yHotspot);
  }
  return shot;
}

void TCapture::DrawPointer(HDC canvas, const PointerShot& pointer) {
  ::DrawIconEx(canvas, pointer.x, pointer.y, pointer.cursor, 0, 0, 0, nullptr, DI_NORMAL | DI_COMPAT);
}

void TCapture::DrawMouse(HDC canvas, int left, int top) {
  if (const std::optional<PointerShot> pointer = PointerNow(left, top)) DrawPointer(canvas, *pointer);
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
