#pragma once
// The crawling dashes of the window highlight's ring: 5 black points, then 3 white, running on
// from edge to edge and from one redraw to the next.
#include <cstdint>

namespace quorvel {

// Moves the dash pattern on by one point and answers whether that point is white. The pattern is
// one byte: shifted left, 0 becomes 1, and the top three bits mean white.
inline bool nextDash(uint8_t& pattern) {
  pattern = static_cast<uint8_t>(pattern << 1);
  if (pattern == 0) pattern = 1;
  return (pattern & 0xE0) != 0;
}

// How many points one redraw of a width x height ring visits: 2w + 2h + 1 with w = width - 1 and
// h = height - 1 (the corner (0, 0) twice).
inline int ringPoints(int width, int height) {
  return 2 * (width - 1) + 2 * (height - 1) + 1;
}

// Walks the ring of a width x height window (width, height >= 2) as four straight lines, each
// from its start point up to but not including its end point, calling plot(x, y, white) for
// every point in turn: top (0, 0)-(w, 0), right (w, 0)-(w, h), bottom (w, h)-(0, h), left
// (0, h)-(0, -1), so that (0, 0) comes again last and its second colour wins.
template <class Plot>
void walkRing(int width, int height, uint8_t& pattern, Plot&& plot) {
  const int w = width - 1, h = height - 1;
  for (int x = 0; x < w; ++x) plot(x, 0, nextDash(pattern));
  for (int y = 0; y < h; ++y) plot(w, y, nextDash(pattern));
  for (int x = w; x > 0; --x) plot(x, h, nextDash(pattern));
  for (int y = h; y > -1; --y) plot(0, y, nextDash(pattern));
}

}  // namespace quorvel
