#pragma once
// What the two pointer-latency measurements share: a move sent with SendInput, timed until the
// screen shows its effect, and the summary line of the times.
#include <windows.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace qvbench {

// The screen's pixel, 0x00RRGGBB.
uint32_t screenPixel(HDC screen, int x, int y);

// Moves the pointer to `to` and waits until the screen shows `colour` at `probe`: the milliseconds
// it took. Wine now and then hands the window a stale pointer position after a SendInput move: such
// a move is sent again, counted in `resent` and not timed (none returned). `neverShown` is set when
// even the second sending shows nothing within five seconds.
std::optional<double> timeMove(HDC screen, POINT to, POINT probe, uint32_t colour, int& resent,
                               bool& neverShown);

// "screen WxH, N moves of (3, 2) pixels: median, quartiles, min, max; R more were sent again".
void printMoveTimes(int width, int height, std::vector<double> times, int resent);

}  // namespace qvbench
