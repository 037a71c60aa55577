#pragma once
#include <windows.h>

#include "ui/system_color.h"

namespace quorvel::ui {

static_assert(clWindow == systemColor(COLOR_WINDOW) && clWindowText == systemColor(COLOR_WINDOWTEXT) &&
              clHighlight == systemColor(COLOR_HIGHLIGHT) &&
              clHighlightText == systemColor(COLOR_HIGHLIGHTTEXT) &&
              clBtnFace == systemColor(COLOR_BTNFACE) && clGrayText == systemColor(COLOR_GRAYTEXT) &&
              clBtnText == systemColor(COLOR_BTNTEXT));

// The colour as the system has it now.
inline COLORREF rgbOf(Color c) {
  return resolveColor(c, [](int index) { return ::GetSysColor(index); });
}

// The system's colours as they are now are a contrast theme's (see contrastColors).
inline bool contrastColorsNow() {
  auto hc = HIGHCONTRASTW{};
  hc.cbSize = sizeof(hc);
  const bool flag =
      ::SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof(hc), &hc, 0) && (hc.dwFlags & HCF_HIGHCONTRASTON);
  return contrastColors(flag, ::GetSysColor(COLOR_WINDOW), ::GetSysColor(COLOR_WINDOWTEXT));
}

// The DC's own brush, set to the colour now: nothing to create, nothing to free, never stale.
inline HBRUSH colorBrush(HDC dc, Color c) {
  ::SetDCBrushColor(dc, rgbOf(c));
  return static_cast<HBRUSH>(::GetStockObject(DC_BRUSH));
}

}  // namespace quorvel::ui
