/*
 * Times pointer moves by watching one screen pixel and prints a summary of the times. timeMove
 * sends the move through the harness's mouseMoveTo and polls screenPixel at the probe until it
 * matches the expected colour. A move not shown within a second is sent once more, counted in
 * resent, and left untimed. printMoveTimes sorts its own copy of the times and reads the quartiles
 * by nearest rank.
 */
#include "pointer_latency_win.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "harness_win.h"

namespace qvbench {

// GetPixel answers 0x00BBGGRR; the channels are swapped so the result compares directly with
// 0x00RRGGBB colours such as 0xFF0000.
uint32_t screenPixel(HDC screen, int x, int y) {
  const COLORREF c = ::GetPixel(screen, x, y);
  return uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c);
}

std::optional<double> timeMove(HDC screen, POINT to, POINT probe, uint32_t colour, int& resent,
                               bool& neverShown) {
  // A busy loop with no sleep, so the timing resolution is limited only by the cost of GetPixel.
  const auto shownWithin = [&](std::chrono::steady_clock::duration limit) {
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
      if (screenPixel(screen, probe.x, probe.y) == colour) return true;
      if (std::chrono::steady_clock::now() - start > limit) return false;
    }
  };
  neverShown = false;
  const auto t0 = std::chrono::steady_clock::now();
  qvtest::mouseMoveTo(to.x, to.y);
  if (shownWithin(std::chrono::seconds(1)))
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  // The first wait ran out, so the same target is sent again and given five seconds; its time is
  // dropped whether or not it shows.
  ++resent;
  qvtest::mouseMoveTo(to.x, to.y);
  neverShown = !shownWithin(std::chrono::seconds(5));
  return std::nullopt;
}

void printMoveTimes(int width, int height, std::vector<double> times, int resent) {
  std::sort(times.begin(), times.end());
  // Nearest-rank index; for example, 5 times and q = 0.25 give 0.25 * 4 + 0.5 = 1.5, which
  // truncates to index 1. The vector must not be empty, because size() - 1 would wrap.
  const auto quantile = [&](double q) { return times[std::size_t(q * double(times.size() - 1) + 0.5)]; };
  std::printf(
      "screen %dx%d, %zu moves of (3, 2) pixels: median %.2f ms, quartiles %.2f / %.2f ms, min %.2f ms, max "
      "%.2f ms; %d more were sent again and not counted\n",
      width, height, times.size(), quantile(0.5), quantile(0.25), quantile(0.75), times.front(), times.back(),
      resent);
}

}  // namespace qvbench
