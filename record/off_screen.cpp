#include "record/off_screen.h"

#include <algorithm>

namespace quorvel {

ScreenRect virtualScreenOf(const std::vector<ScreenRect>& monitors) {
  if (monitors.empty()) return {};
  ScreenRect all = monitors.front();
  for (const ScreenRect& m : monitors) {
    all.left = std::min(all.left, m.left);
    all.top = std::min(all.top, m.top);
    all.right = std::max(all.right, m.right);
    all.bottom = std::max(all.bottom, m.bottom);
  }
  return all;
}

ScreenRect outsideEveryMonitor(const std::vector<ScreenRect>& monitors, int width, int height) {
  const ScreenRect all = virtualScreenOf(monitors);
  // Below rather than beside: a monitor arranged below the primary is inside the virtual screen
  // too, so nothing can lie below its bottom edge.
  const int left = all.left, top = all.bottom + 1;
  return {left, top, left + std::max(width, 1), top + std::max(height, 1)};
}

}  // namespace quorvel
