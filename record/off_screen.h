#pragma once
// Where the recorder's hidden window goes: outside every monitor, so that no user ever sees it and
// nothing recorded from a monitor can show it.
#include <vector>

namespace quorvel {

struct ScreenRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

// The smallest rectangle that holds every monitor (the virtual screen); all zero for none.
ScreenRect virtualScreenOf(const std::vector<ScreenRect>& monitors);

// A width x height rectangle below the whole virtual screen, one pixel clear of its bottom edge,
// at its left edge. Sizes under 1 count as 1.
ScreenRect outsideEveryMonitor(const std::vector<ScreenRect>& monitors, int width, int height);

}  // namespace quorvel
