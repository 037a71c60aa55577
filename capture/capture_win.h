#pragma once
#include <windows.h>

#include <optional>
#include <vector>

#include "support/gdi_owners_win.h"
#include "support/row_gate.h"
#include "ui/bitmap_win.h"

namespace quorvel {

class TWebBrowser;

// The one screen grabber. It copies screen rectangles (physical pixels of the virtual screen)
// into a canvas or bitmap, optionally with the mouse cursor, and finds a window's or the
// pointer's monitor's bounds. It hides nothing first.
class TCapture {
 public:
  TCapture();
  ~TCapture();
  TCapture(const TCapture&) = delete;
  TCapture& operator=(const TCapture&) = delete;

  bool ShowCursor() const { return FShowCursor; }
  void SetShowCursor(bool show) { FShowCursor = show; }
  HDC DC() const { return FDC.get(); }

  // Canvas form: copies R to (0, 0) of the canvas; the canvas is not resized. Throws Error when
  // the system refuses the copy. With `rows`, the canvas's rows are told final as they are: the
  // copy goes in bands from the top, and the rows under the pointer once it is drawn.
  void Capture(HDC canvas, const RECT& r, RowGate* rows = nullptr);
  // Bitmap form: resizes the bitmap to R, then copies.
  void Capture(ui::Bitmap& bitmap, const RECT& r);
  // Window form: h null means the monitor under the pointer; r receives the bounds captured.
  void Capture(ui::Bitmap& bitmap, HWND h, RECT& r);
  // What the window form captures for h.
  RECT Bounds(HWND h) const;
  // Web form: renders the whole page loaded in `browser` into the bitmap in one pass, at the
  // page's full size. Without a document, or when the page's size cannot be read, the bitmap is
  // left as it was. Throws Error only when the page is too large for any picture to hold it.
  void Capture(ui::Bitmap& bitmap, TWebBrowser& browser);
  // Draws the current cursor so that its hotspot lands where it points; (left, top) is the
  // screen point that the canvas's (0, 0) stands for.
  void DrawMouse(HDC canvas, int left, int top);
  // The pointer as the system shows it now, and where on the canvas its top-left corner goes
  // (none while it is hidden); drawn there.
  struct PointerShot {
    HCURSOR cursor = nullptr;
    int x = 0, y = 0;
  };
  static std::optional<PointerShot> PointerNow(int left, int top);
  static void DrawPointer(HDC canvas, const PointerShot& pointer);

  // The bounds of every monitor, in the system's order, and the index of the one that holds
  // the pointer (or the nearest one).
  static std::vector<RECT> monitors();
  int GetCursorMonitor() const;
  // The on-screen bounds of a window: extended frame bounds where composition gives them,
  // else the window rectangle.
  static RECT windowBounds(HWND h);

 private:
  bool FShowCursor = true;
  // The screen's device context, for the grabber's life.
  WindowDc FDC;
};

}  // namespace quorvel
