/*
 * Checks that outsideEveryMonitor places a window of the asked size where it neither overlaps nor
 * touches any monitor, across layouts that reach into negative coordinates. It also checks that
 * virtualScreenOf gives the bounding rectangle of all monitors, with an empty list giving a
 * default ScreenRect.
 */
#include "record/off_screen.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvel {
namespace {

// Uses <= on every edge, so rectangles that only share an edge also count as touching.
bool overlapsOrTouches(const ScreenRect& a, const ScreenRect& b) {
  return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

std::string show(const ScreenRect& r) {
  return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ")-(" + std::to_string(r.right) +
         ", " + std::to_string(r.bottom) + ")";
}

TEST(OffScreen, TheHiddenWindowTouchesNoMonitorInAnyLayout) {
  struct Layout {
    const char* name;
    std::vector<ScreenRect> monitors;
  } layouts[] = {
      {"single", {{0, 0, 1920, 1080}}},
      {"a monitor below the primary", {{0, 0, 1920, 1080}, {0, 1080, 2560, 2520}}},
      {"a monitor below, shifted left", {{0, 0, 1920, 1080}, {-600, 1080, 1320, 2160}}},
      {"a monitor left of the primary", {{0, 0, 1920, 1080}, {-2560, -300, 0, 1140}}},
      {"a monitor above the primary", {{0, 0, 1920, 1080}, {200, -1440, 2760, 0}}},
      {"three: left, below and right",
       {{0, 0, 1280, 1024}, {-1920, 0, 0, 1080}, {0, 1024, 1920, 2104}, {1280, -200, 3840, 1240}}},
  };
  // The last size, 0 by -5, checks that sides below one pixel come back as 1.
  const struct { int width, height; } sizes[] = {{1, 1}, {300, 200}, {3840, 2160}, {0, -5}};
  for (const Layout& layout : layouts) {
    for (const auto& size : sizes) {
      const ScreenRect r = outsideEveryMonitor(layout.monitors, size.width, size.height);
      SCOPED_TRACE(std::string(layout.name) + ", " + std::to_string(size.width) + "x" +
                   std::to_string(size.height) + " at " + show(r));
      EXPECT_EQ(r.right - r.left, std::max(size.width, 1));
      EXPECT_EQ(r.bottom - r.top, std::max(size.height, 1));
      for (const ScreenRect& m : layout.monitors)
        EXPECT_FALSE(overlapsOrTouches(r, m)) << "monitor " << show(m);
    }
  }
}

TEST(OffScreen, TheVirtualScreenHoldsEveryMonitor) {
  EXPECT_EQ(virtualScreenOf({}), ScreenRect{});
  // Left and bottom come from the monitor on the left, top and right from the one above.
  EXPECT_EQ(virtualScreenOf({{0, 0, 1920, 1080}, {-2560, -300, 0, 1140}, {200, -1440, 2760, 0}}),
            (ScreenRect{-2560, -1440, 2760, 1140}));
}

}  // namespace
}  // namespace quorvel
