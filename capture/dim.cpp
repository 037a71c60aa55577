#include "capture/dim.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define QV_DIM_SSE2 1
#endif

namespace quorvel::dim {

namespace plain {

void dimPixels(const uint8_t* from, uint8_t* to, std::size_t pixels) {
  for (std::size_t i = 0; i < pixels * 4; i += 4) {
    to[i] = dimmed(from[i]);
    to[i + 1] = dimmed(from[i + 1]);
    to[i + 2] = dimmed(from[i + 2]);
    to[i + 3] = from[i + 3];
  }
}

}  // namespace plain

#if QV_DIM_SSE2
// In 16-bit lanes, with 4c as the multiplicand, mulhi gives (c * 19660) >> 14 exactly, and an
// average with zero adds the last bit's rounding: ((c * 19660 >> 14) + 1) >> 1 equals
// (c * 19660 + 16384) >> 15. The fourth byte's multiplier 32768 makes that 2c, then c again.
void dimPixels(const uint8_t* from, uint8_t* to, std::size_t pixels) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i factor = _mm_set_epi16(-32768, 19660, 19660, 19660, -32768, 19660, 19660, 19660);
  const auto dim8 = [&](__m128i bytes8) {  // eight bytes in 16-bit lanes
    return _mm_avg_epu16(_mm_mulhi_epu16(_mm_slli_epi16(bytes8, 2), factor), zero);
  };
  const auto dim16 = [&](__m128i v) {
    return _mm_packus_epi16(dim8(_mm_unpacklo_epi8(v, zero)), dim8(_mm_unpackhi_epi8(v, zero)));
  };
  std::size_t i = 0;
  for (; i + 8 <= pixels; i += 8) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i * 4));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i * 4 + 16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i * 4), dim16(a));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i * 4 + 16), dim16(b));
  }
  if (i + 4 <= pixels) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i * 4));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i * 4), dim16(a));
    i += 4;
  }
  plain::dimPixels(from + i * 4, to + i * 4, pixels - i);
}
#else
void dimPixels(const uint8_t* from, uint8_t* to, std::size_t pixels) {
  plain::dimPixels(from, to, pixels);
}
#endif

void render(const ImageView& frozen, const WritableImageView& display, const PixelRect& selection,
            const PixelRect& region) {
  // One thread: dimming is as fast as the memory, so a second core gains nothing, and one that
  // another program keeps busy holds the picture up for its time slice.
  const PixelRect r = intersection(intersection(region, frozen.bounds()), display.bounds());
  if (r.empty()) return;
  // The selection's columns within the region, on the rows it covers.
  const int s0 = std::clamp(selection.left, r.left, r.right), s1 = std::clamp(selection.right, s0, r.right);
  for (int y = r.top; y < r.bottom; ++y) {
    const uint8_t* from = frozen.row(y);
    uint8_t* to = display.row(y);
    if (selection.empty() || y < selection.top || y >= selection.bottom || s0 == s1) {
      dimPixels(from + r.left * 4, to + r.left * 4, std::size_t(r.width()));
      continue;
    }
    dimPixels(from + r.left * 4, to + r.left * 4, std::size_t(s0 - r.left));
    std::memcpy(to + s0 * 4, from + s0 * 4, std::size_t(s1 - s0) * 4);
    dimPixels(from + s1 * 4, to + s1 * 4, std::size_t(r.right - s1));
  }
}

}  // namespace quorvel::dim
