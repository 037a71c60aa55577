#pragma once
// Owners of GDI objects and device contexts. Each GDI owner takes only its own kind of handle,
// so a pen cannot end up where a brush is expected.
#include <windows.h>

#include "support/unique_handle_win.h"

namespace quorvel {

template <class H>
struct GdiObjectTraits {
  static H invalid() { return nullptr; }
  static void close(H h) { ::DeleteObject(h); }
};
using UniqueBrush = UniqueHandleT<HBRUSH, GdiObjectTraits<HBRUSH>>;
using UniquePen = UniqueHandleT<HPEN, GdiObjectTraits<HPEN>>;
using UniqueFont = UniqueHandleT<HFONT, GdiObjectTraits<HFONT>>;
using UniqueBitmap = UniqueHandleT<HBITMAP, GdiObjectTraits<HBITMAP>>;
// SetWindowRgn takes a region over when it succeeds: release() it then.
using UniqueRegion = UniqueHandleT<HRGN, GdiObjectTraits<HRGN>>;
using UniquePalette = UniqueHandleT<HPALETTE, GdiObjectTraits<HPALETTE>>;
// For a GDI object whose kind does not matter to the code that holds it; prefer the typed ones.
using UniqueGdiObject = UniqueHandleT<HGDIOBJ, GdiObjectTraits<HGDIOBJ>>;

// A device context made by CreateCompatibleDC or CreateDC, deleted with DeleteDC.
struct CreatedDcTraits {
  static HDC invalid() { return nullptr; }
  static void close(HDC h) { ::DeleteDC(h); }
};
using UniqueMemDc = UniqueHandleT<HDC, CreatedDcTraits>;

// A device context of a window (or of the screen, hwnd null), released with ReleaseDC.
class WindowDc {
 public:
  explicit WindowDc(HWND hwnd) : hwnd_(hwnd), dc_(::GetDC(hwnd)) {}
  ~WindowDc() {
    if (dc_) ::ReleaseDC(hwnd_, dc_);
  }
  WindowDc(const WindowDc&) = delete;
  WindowDc& operator=(const WindowDc&) = delete;
  HDC get() const { return dc_; }
  explicit operator bool() const { return dc_ != nullptr; }

 private:
  HWND hwnd_;
  HDC dc_;
};

// The painting of one WM_PAINT: BeginPaint now, EndPaint on every way out, so the window is
// validated even when the painting fails half way (else WM_PAINT would come back at once).
class PaintDc {
 public:
  explicit PaintDc(HWND hwnd) : hwnd_(hwnd), dc_(::BeginPaint(hwnd, &ps_)) {}
  ~PaintDc() {
    if (dc_) ::EndPaint(hwnd_, &ps_);
  }
  PaintDc(const PaintDc&) = delete;
  PaintDc& operator=(const PaintDc&) = delete;
  HDC get() const { return dc_; }
  explicit operator bool() const { return dc_ != nullptr; }
  const PAINTSTRUCT& info() const { return ps_; }

 private:
  HWND hwnd_;
  PAINTSTRUCT ps_{};
  HDC dc_;
};

// Selects a GDI object into a DC for the scope, and puts the previous one back. Declare the
// object's owner before the scope: an object still selected cannot be deleted.
class SelectObjectScope {
 public:
  SelectObjectScope(HDC dc, HGDIOBJ obj) : dc_(dc), old_(::SelectObject(dc, obj)) {}
  ~SelectObjectScope() {
    if (old_ && old_ != HGDI_ERROR) ::SelectObject(dc_, old_);
  }
  SelectObjectScope(const SelectObjectScope&) = delete;
  SelectObjectScope& operator=(const SelectObjectScope&) = delete;

 private:
  HDC dc_;
  HGDIOBJ old_;
};

}  // namespace quorvel
