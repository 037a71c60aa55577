#pragma once
// What the tests share with the stand-in browser control (fake_browser.dll), which they register
// in their own Wine prefix under the system browser's class id.
//
// The stand-in takes its page from the address it is sent to, "http://page.test/?w=1500&h=2600":
//   w, h        the body's scroll width and height (default 0)
//   dw, dh      the root element's, read through the typed document interfaces (default: the body's)
//   frames      frames, comma-separated: "WxH" (its root element's scroll size) or "deny" (another
//               origin: access refused)
//   fail        "body": the document has no body; "width": the body's width is no integer
//   title       the title the page announces (default: the address)
//   popup       the page asks for a new window when it loads
// An address without a scheme settles on "http://" + the address.
//
// It leaves what it saw under HKCU\Software\QuorvelTest\FakeBrowser: "UserAgent" (the ambient
// value as the container answered it), "Navigated" (the last address it was asked to open, as
// given), "PopupCancelled" (1 when the container cancelled the new window, 0 when not).
#include <cstdint>

namespace fakebrowser {

inline constexpr wchar_t kStateKey[] = L"Software\\QuorvelTest\\FakeBrowser";

// The page's colour at a pixel, 0x00RRGGBB: it spells the pixel's coordinates up to 4095.
inline uint32_t pagePixel(int x, int y) {
  const uint32_t r = static_cast<uint32_t>(x) & 255, g = static_cast<uint32_t>(y) & 255;
  const uint32_t b = ((static_cast<uint32_t>(x) >> 8) & 15) | (((static_cast<uint32_t>(y) >> 8) & 15) << 4);
  return (r << 16) | (g << 8) | b;
}

}  // namespace fakebrowser
