#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace quorvel {

// A rectangle of pixels: left and top inside, right and bottom outside. Anything with no width or
// no height is empty, wherever it lies.
struct PixelRect {
  int left = 0, top = 0, right = 0, bottom = 0;

  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool empty() const { return right <= left || bottom <= top; }
  bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// The pixels both rectangles hold; empty (0, 0, 0, 0) when they share none.
inline PixelRect intersection(const PixelRect& a, const PixelRect& b) {
  const PixelRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                    std::min(a.bottom, b.bottom)};
  return r.empty() ? PixelRect{} : r;
}

// A read-only window onto 32-bit pixels, top-down rows, bytes in blue, green, red, x order.
// Captured bitmaps have no meaningful alpha; encoders ignore the fourth byte.
struct ImageView {
  const uint8_t* bgra = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;  // bytes from one row to the next

  const uint8_t* row(int y) const { return bgra + static_cast<std::ptrdiff_t>(y) * stride; }
  PixelRect bounds() const { return {0, 0, width, height}; }
  // The part of `r` that lies in the picture.
  PixelRect clip(const PixelRect& r) const { return intersection(r, bounds()); }
  // The pixels of `r` that lie in the picture, as a picture of their own.
  ImageView sub(const PixelRect& r) const {
    const PixelRect c = clip(r);
    if (c.empty()) return {bgra, 0, 0, stride};
    return {row(c.top) + static_cast<std::ptrdiff_t>(c.left) * 4, c.width(), c.height(), stride};
  }
};

// The same window onto pixels that may be written.
struct WritableImageView {
  uint8_t* bgra = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;

  uint8_t* row(int y) const { return bgra + static_cast<std::ptrdiff_t>(y) * stride; }
  PixelRect bounds() const { return {0, 0, width, height}; }
  PixelRect clip(const PixelRect& r) const { return intersection(r, bounds()); }
  WritableImageView sub(const PixelRect& r) const {
    const PixelRect c = clip(r);
    if (c.empty()) return {bgra, 0, 0, stride};
    return {row(c.top) + static_cast<std::ptrdiff_t>(c.left) * 4, c.width(), c.height(), stride};
  }
  operator ImageView() const { return {bgra, width, height, stride}; }
};

// Copies the pixels of `from` to the top-left of `to`, as many as both have room for.
inline void copyPixels(const ImageView& from, const WritableImageView& to) {
  const int w = std::min(from.width, to.width), h = std::min(from.height, to.height);
  if (w <= 0) return;
  for (int y = 0; y < h; ++y) std::memcpy(to.row(y), from.row(y), static_cast<std::size_t>(w) * 4);
}

}  // namespace quorvel
