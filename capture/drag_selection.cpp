/*
 * Turns a drag into a selection in overlay client coordinates, maps that selection onto the
 * virtual screen, and works out which pixels a change of selection touches. moveSelection takes
 * the strips from selectionChange, clips each to both pictures, and has dim::render rebuild each
 * one against the new selection. It returns only the clipped strips, so the caller repaints just
 * those.
 */
#include "capture/drag_selection.h"

#include <algorithm>

#include "capture/dim.h"

namespace quorvel {

// Example: press (10,20), current (5,30) spans {5,20,10,30}; with bounds {0,0,8,25} the clamps
// give {5,20,8,25}.
PixelRect spannedRect(PixelPoint press, PixelPoint current, const PixelRect& bounds) {
  const PixelRect spanned{std::min(press.x, current.x), std::min(press.y, current.y),
                          std::max(press.x, current.x), std::max(press.y, current.y)};
  // Clipping keeps an empty selection where it was, so that it still reads as a click or a line.
  return {std::clamp(spanned.left, bounds.left, bounds.right),
          std::clamp(spanned.top, bounds.top, bounds.bottom),
          std::clamp(spanned.right, bounds.left, bounds.right),
          std::clamp(spanned.bottom, bounds.top, bounds.bottom)};
}

PixelRect toVirtualScreen(const PixelRect& client, PixelPoint virtualTopLeft) {
  // The size is taken from the client rectangle before shifting, so the result keeps its width and
  // height: client {2,3,12,8} at origin (-1920,0) becomes {-1918,3,-1908,8}.
  const int left = virtualTopLeft.x + client.left, top = virtualTopLeft.y + client.top;
  return {left, top, left + client.width(), top + client.height()};
}

Strips selectionChange(const PixelRect& before, const PixelRect& after) {
  Strips strips;
  const auto add = [&](int left, int top, int right, int bottom) {
    // Empty strips are dropped, so count stays within the array's four slots.
    if (left < right && top < bottom) strips.rects[strips.count++] = {left, top, right, bottom};
  };
  const bool hasBefore = !before.empty(), hasAfter = !after.empty();
  if (!hasBefore && !hasAfter) return strips;
  // With one selection empty the difference is the whole other one; with two equal selections it
  // is nothing.
  if (!hasBefore || !hasAfter || before == after) {
    if (before != after) {
      const PixelRect& only = hasBefore ? before : after;
      add(only.left, only.top, only.right, only.bottom);
    }
    return strips;
  }
  // Example: before {0,0,10,10}, after {0,5,10,20}. The bands are 0–5 (before only, one strip) and
  // 5–10 (both, same columns, so both side pieces are empty and skipped). The last band, 10–20, is
  // after only, one strip.
  std::array<int, 4> ys{before.top, before.bottom, after.top, after.bottom};
  std::sort(ys.begin(), ys.end());
  for (int i = 0; i + 1 < 4; ++i) {
    const int y0 = ys[i], y1 = ys[i + 1];
    if (y0 == y1) continue;
    const bool inBefore = before.top <= y0 && y1 <= before.bottom;
    const bool inAfter = after.top <= y0 && y1 <= after.bottom;
    if (inBefore && inAfter) {
      if (before.right <= after.left || after.right <= before.left) {  // side by side
        add(before.left, y0, before.right, y1);
        add(after.left, y0, after.right, y1);
      } else {  // overlapping columns: what sticks out on the left and on the right
        add(std::min(before.left, after.left), y0, std::max(before.left, after.left), y1);
        add(std::min(before.right, after.right), y0, std::max(before.right, after.right), y1);
      }
    } else if (inBefore) {
      add(before.left, y0, before.right, y1);
    } else if (inAfter) {
      add(after.left, y0, after.right, y1);
    }
  }
  return strips;
}

Strips moveSelection(const ImageView& frozen, const WritableImageView& display, const PixelRect& before,
                     const PixelRect& after) {
  Strips changed;
  for (const PixelRect& strip : selectionChange(before, after)) {
    const PixelRect part = intersection(intersection(strip, frozen.bounds()), display.bounds());
    if (part.empty()) continue;
    // Rendering against `after` leaves each strip copied inside the new selection and dimmed
    // outside it.
    dim::render(frozen, display, after, part);
    changed.rects[changed.count++] = part;
  }
  return changed;
}

}  // namespace quorvel
