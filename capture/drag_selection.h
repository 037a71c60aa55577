#pragma once
// The geometry of the drag overlay's selection, and keeping its dimmed picture up to date.
#include <array>

#include "support/image_view.h"

namespace quorvel {

struct PixelPoint {
  int x = 0, y = 0;
};

// The selection spanned by the press point and the current point (either may be any corner):
// left and top the smaller coordinates, right and bottom the larger, so the current point's own
// column and row stay outside. Clipped to `bounds`, the overlay's client area, because a window
// that holds the mouse capture also hears of points beyond its edges.
PixelRect spannedRect(PixelPoint press, PixelPoint current, const PixelRect& bounds);

// A selection with no width or no height selects nothing: a click without movement, or a drag
// straight across or straight down.
inline bool selectsNothing(const PixelRect& selection) {
  return selection.empty();
}

// A selection in overlay client coordinates on the virtual screen. The overlay covers the whole
// virtual screen, whose top-left corner is negative when a monitor lies left of or above the
// primary one.
PixelRect toVirtualScreen(const PixelRect& client, PixelPoint virtualTopLeft);

// Rectangles that do not overlap: where a change of the selection changes the picture.
struct Strips {
  std::array<PixelRect, 4> rects{};
  int count = 0;
  const PixelRect* begin() const { return rects.data(); }
  const PixelRect* end() const { return rects.data() + count; }
};

// The pixels that lie in exactly one of the two selections, as at most four strips (two
// rectangles differ in at most three bands of rows, the middle one in at most two pieces).
// Empty selections hold no pixels.
Strips selectionChange(const PixelRect& before, const PixelRect& after);

// Brings `display`, the frozen picture dimmed outside `before`, to the same picture for `after`,
// rebuilding only the strips where the two differ, and returns those (inside the picture) so
// that only they need to reach the window.
Strips moveSelection(const ImageView& frozen, const WritableImageView& display, const PixelRect& before,
                     const PixelRect& after);

}  // namespace quorvel
