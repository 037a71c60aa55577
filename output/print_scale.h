#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace quorvel {

// How many printer dots one screen pixel becomes along an axis. Only whole multiples are used,
// so every screen pixel prints as the same block and thin lines keep an even width; the
// remainder of the division is dropped. 0 when the printer is coarser than the screen or either
// resolution is unknown.
inline int printScale(int printerDpi, int screenDpi) {
  if (printerDpi <= 0 || screenDpi <= 0) return 0;
  return printerDpi / screenDpi;
}

// The rectangle a picture is printed in, in printer dots, from the printable area's top-left
// corner.
struct PrintSize {
  int width = 0, height = 0;
  bool shrunk = false;  // fewer dots than pixels along an axis: drawn with averaging
  bool operator==(const PrintSize& o) const {
    return width == o.width && height == o.height && shrunk == o.shrunk;
  }
};

// Where a picture of width x height screen pixels (at screenDpi) lands on a printer of
// printerDpiX x printerDpiY dots per inch whose printable area is areaWidth x areaHeight dots:
// - each pixel as a block of printScale dots per axis, when both scales are at least 1 and the
//   scaled picture fits the printable area;
// - otherwise (a block scale of 0 on a printer coarser than the screen, or blocks too large for
//   the page) the largest size that fits the printable area, its proportions on paper kept
//   whatever the two resolutions are: the picture fills the area's width or height, never nothing.
// Unknown resolutions count as one dot per pixel; an unknown printable area limits nothing.
// Never less than one dot per axis for a picture that has pixels; {0, 0} for one that has none.
inline PrintSize printSize(int width, int height, int screenDpi, int printerDpiX, int printerDpiY,
                           int areaWidth, int areaHeight) {
  if (width <= 0 || height <= 0) return {};
  if (screenDpi <= 0 || printerDpiX <= 0 || printerDpiY <= 0) screenDpi = printerDpiX = printerDpiY = 1;
  const bool bounded = areaWidth > 0 && areaHeight > 0;
  const int64_t scaleX = printScale(printerDpiX, screenDpi), scaleY = printScale(printerDpiY, screenDpi);
  if (scaleX >= 1 && scaleY >= 1 &&
      (!bounded || (width * scaleX <= areaWidth && height * scaleY <= areaHeight))) {
    return {int(width * scaleX), int(height * scaleY), false};
  }
  const double naturalWidth = double(width) * printerDpiX / screenDpi;
  const double naturalHeight = double(height) * printerDpiY / screenDpi;
  double factor = 1;
  if (bounded) factor = std::min(areaWidth / naturalWidth, areaHeight / naturalHeight);
  const auto dots = [&](double natural, int area) {
    const double d = std::floor(natural * factor + 0.5);
    const double limit = bounded ? area : 2147483647.0;
    return int(std::clamp(d, 1.0, limit));
  };
  const int w = dots(naturalWidth, areaWidth), h = dots(naturalHeight, areaHeight);
  return {w, h, w < width || h < height};
}

}  // namespace quorvel
