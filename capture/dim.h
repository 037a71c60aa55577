#pragma once
// The drag overlay's picture: the frozen screen, dimmed outside the selection.
#include <cstddef>
#include <cstdint>

#include "support/image_view.h"

namespace quorvel::dim {

// A colour byte dimmed: c * 0.6, rounded to the nearest (255 becomes 153).
constexpr uint8_t dimmed(uint8_t c) {
  return static_cast<uint8_t>((c * 19660 + 16384) >> 15);
}

// Writes `pixels` BGRx pixels from `from` to `to` with their three colour bytes dimmed and the
// fourth byte as it was. The two may be the same memory, not overlap otherwise. On x86-64 this
// runs on SSE2 (which every x86-64 processor has); `plain::dimPixels` defines what it computes.
void dimPixels(const uint8_t* from, uint8_t* to, std::size_t pixels);

namespace plain {
void dimPixels(const uint8_t* from, uint8_t* to, std::size_t pixels);
}

// Rebuilds the part `region` of `display` from `frozen`, a picture of the same size: the pixels
// inside `selection` as they are, every other one dimmed. Whatever of `region` lies outside the
// pictures is left alone.
void render(const ImageView& frozen, const WritableImageView& display, const PixelRect& selection,
            const PixelRect& region);

}  // namespace quorvel::dim
