/*
 * Holds the area frame's pixel arithmetic, kept apart from any window code. The size functions
 * convert between the interior, which is what gets captured, and the outer frame by adding or
 * removing two ring widths and the header. limitOuter builds on outerFromInterior. Pulse and the
 * darken functions together give the ring's animated colour. The hit test, header parts,
 * containment check, default place and close glyph each answer one question about the frame's
 * layout or look.
 */
#include "capture/area_frame.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace quorvel {

// For example, a 480 x 360 interior with a 25-pixel header gives an outer size of 492 x 397.
AreaSize outerFromInterior(AreaSize interior, int header) {
  return {interior.width + 2 * kRingWidth, interior.height + header + 2 * kRingWidth};
}

AreaSize interiorFromOuter(AreaSize outer, int header) {
  return {outer.width - 2 * kRingWidth, outer.height - header - 2 * kRingWidth};
}

AreaRect interiorRect(const AreaRect& outer, int header) {
  const AreaSize inner = interiorFromOuter({outer.width, outer.height}, header);
  return {outer.left + kRingWidth, outer.top + header + kRingWidth, inner.width, inner.height};
}

// With a 25-pixel header the least outer size is 14 x 39, so a proposed 10 x 50 becomes 14 x 50.
AreaSize limitOuter(AreaSize outer, int header) {
  const AreaSize least = outerFromInterior({kMinInterior, kMinInterior}, header);
  return {std::max(outer.width, least.width), std::max(outer.height, least.height)};
}

// Returns the value from before the step. At 40 it is still increasing, so it returns 40 and then
// 45. At 45 the direction flips and it moves down to 40. At 0 it turns upward again.
int Pulse::tick() {
  const int now = percent;
  if (percent > 40) increasing = false;
  if (percent == 0) increasing = true;
  percent += increasing ? 5 : -5;
  return now;
}

int darkenChannel(int channel, int percent) {
  // MulDiv(c, percent, 100) for non-negative numbers: halves round up.
  const long long product = static_cast<long long>(channel) * percent;
  // Worked example: channel 255 at 45 gives 11475, plus 50 is 11525, divided by 100 is 115, so the
  // result is 140.
  return channel - static_cast<int>((product + 50) / 100);
}

uint32_t darkenColor(uint32_t colorRef, int percent) {
  const int r = darkenChannel(colorRef & 0xFF, percent);
  const int g = darkenChannel((colorRef >> 8) & 0xFF, percent);
  const int b = darkenChannel((colorRef >> 16) & 0xFF, percent);
  return static_cast<uint32_t>(r) | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b) << 16;
}

HitTest frameHitTest(int x, int y, int cw, int ch, int header) {
  // With cw = 100, x = 94 still falls in the middle column, while 95 to 99 fall in the right one.
  // The row test works the same way, and its top row includes the whole header.
  const int column = x < kRingWidth ? 0 : x <= cw - kRingWidth ? 1 : 2;
  const int row = y < header + kRingWidth ? 0 : y <= ch - kRingWidth ? 1 : 2;
  static constexpr HitTest table[3][3] = {
      {kHitTopLeft, kHitTop, kHitTopRight},
      {kHitLeft, kHitCaption, kHitRight},
      {kHitBottomLeft, kHitBottom, kHitBottomRight},
  };
  return table[row][column];
}

HeaderParts headerPartsFor(int outerWidth) {
  // The thresholds are strict, so an outer width of exactly 292 hides the recording panel.
  return {outerWidth > 292, outerWidth > 112, outerWidth > 64};
}

bool strictlyInside(const AreaRect& r, const AreaRect& screen) {
  // The sums are taken in long long so that left + width cannot overflow int. Equality with any
  // edge fails the test.
  const long long right = static_cast<long long>(r.left) + r.width;
  const long long bottom = static_cast<long long>(r.top) + r.height;
  return screen.left < r.left && right < static_cast<long long>(screen.left) + screen.width &&
         screen.top < r.top && bottom < static_cast<long long>(screen.top) + screen.height;
}

AreaRect defaultArea(int primaryWidth, int primaryHeight) {
  // C++ division truncates toward zero, as div does.
  return {(primaryWidth - 480) / 2, (primaryHeight - 360) / 2, 480, 360};
}

std::u16string sizeCaption(int width, int height) {
  const std::string s = std::to_string(width) + "x" + std::to_string(height);
  // Widening byte by byte is enough here, since the text holds only ASCII digits and 'x'.
  return std::u16string(s.begin(), s.end());
}

int closeGlyphSize(int scaledSide) {
  int side = 16;
  // Keeps the largest size that fits: 40 gives 32, and anything under 24 keeps 16.
  for (int s : {24, 32, 48})
    if (s <= scaledSide) side = s;
  return side;
}

std::vector<uint8_t> closeGlyphPixels(int side) {
  std::vector<uint8_t> pixels(static_cast<std::size_t>(side) * side * 4, 0);
  // Two strokes from corner to corner, a quarter of the side in from each edge, anti-aliased.
  const double margin = side / 4.0, half = std::max(1.0, side / 14.0);
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      const double px = x + 0.5, py = y + 0.5;
      // Skips pixels outside the strokes' bounding box. For side 16, margin is 4 and half is about
      // 1.14.
      if (px < margin - half || px > side - margin + half || py < margin - half || py > side - margin + half)
        continue;
      // d1 is the distance to the diagonal y = x, and d2 is the distance to the anti-diagonal x +
      // y = side.
      const double d1 = std::abs(px - py) / std::sqrt(2.0);
      const double d2 = std::abs(px + py - side) / std::sqrt(2.0);
      // Centre pixels get half + 0.5 > 1, which clamps to full cover; the cover fades to zero over
      // the outer pixel.
      const double coverage = std::clamp(half + 0.5 - std::min(d1, d2), 0.0, 1.0);
      const auto a = static_cast<uint8_t>(std::lround(coverage * 255));
      uint8_t* p = &pixels[(static_cast<std::size_t>(y) * side + x) * 4];
      p[0] = p[1] = p[2] = p[3] = a;  // white, premultiplied
    }
  }
  return pixels;
}

}  // namespace quorvel
