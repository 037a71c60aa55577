#pragma once
// The mark-up editor's drawing: exact pixels for every kind of mark, into any part of a picture.
//
// Coordinates are those of the picture, with integer points on the corners between pixels: pixel
// (x, y) is the square from (x, y) to (x + 1, y + 1). A canvas is a view that holds the pixels of
// one rectangle of the picture; every function here writes only pixels inside the canvas, and what
// it writes into a pixel never depends on which rectangle the canvas holds. Only the blue, green
// and red bytes are written; the fourth byte stays as it was.
#include <cstdint>
#include <functional>
#include <vector>

#include "support/image_view.h"

namespace quorvel::markup {

struct Colour {
  uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Colour&, const Colour&) = default;
};

struct Vec {
  double x = 0, y = 0;
};

// The pixels of `view` are the picture's pixels from (originX, originY) on.
struct Canvas {
  WritableImageView view;
  int originX = 0, originY = 0;

  PixelRect area() const;
  uint8_t* pixel(int x, int y) const {
    return view.row(y - originY) + static_cast<std::ptrdiff_t>(x - originX) * 4;
  }
  // The part of this canvas that holds `r`'s pixels.
  Canvas part(const PixelRect& r) const;
};

// One covered stretch of a horizontal line, from x = left to x = right.
struct Span {
  double left = 0, right = 0;
};
// Appends the stretches of a shape on the horizontal line at height y (in any order, overlapping
// or not: their union is the shape there).
using SpanSource = std::function<void(double y, std::vector<Span>& spans)>;

// Anti-aliased shapes sample each pixel row on this many horizontal lines, at the centres of equal
// bands, and take each line's covered length within the pixel exactly. The coverage of a pixel is
// the mean of those lengths: exact for any edge straight within a band, and within
// kCoverageErrorBound of the covered area for the curved edges and corners of the shapes here.
constexpr int kSubRows = 16;
constexpr double kCoverageErrorBound = 1.0 / 32;

// A colour channel blended over another with an opacity of alpha / 255, rounded to the nearest.
constexpr uint8_t blend(uint8_t over, uint8_t under, int alpha) {
  return static_cast<uint8_t>((over * alpha + under * (255 - alpha) + 127) / 255);
}

// Every pixel of `r` in the colour.
void fillRect(const Canvas& canvas, const PixelRect& r, Colour colour);
// Every pixel of `r` with the colour blended over it at alpha / 255.
void blendRect(const Canvas& canvas, const PixelRect& r, Colour colour, int alpha);
// The `width` pixels inside each edge of `box` in the colour, without anti-aliasing; a box no more
// than twice the width across is filled.
void outlineRect(const Canvas& canvas, const PixelRect& box, int width, Colour colour);

// Fills the shape `spans` gives within `bounds` (which holds all of it) in the colour, each pixel
// blended by its covered fraction.
void fillCoverage(const Canvas& canvas, const PixelRect& bounds, const SpanSource& spans, Colour colour);
// The fraction of each pixel of `bounds` that the shape covers, row by row, as fillCoverage
// computes it.
std::vector<double> coverage(const PixelRect& bounds, const SpanSource& spans, int subRows = kSubRows);

// The stretches of the shapes the marks are made of.
// A segment from a to b with round ends: every point within `radius` of it.
void capsuleSpans(Vec a, Vec b, double radius, double y, std::vector<Span>& spans);
// A convex polygon, its corners in either turning order.
void convexSpans(const std::vector<Vec>& corners, double y, std::vector<Span>& spans);
// The ellipse with this centre and half-axes, less the one with the inner half-axes (none when
// either inner half-axis is 0 or less).
void ellipseRingSpans(Vec centre, double rx, double ry, double innerRx, double innerRy, double y,
                      std::vector<Span>& spans);

// Pixelation: the rectangle `region` of the picture `source` (clipped to it) in blocks of one colour
// each, the rounded average of the block's pixels in `source`. Blocks are kPixelBlock pixels square
// on a grid from the clipped region's top-left corner; the remainder along the right and bottom
// edges joins the last block of its row or column, so every block is kPixelBlock to
// 2 * kPixelBlock - 1 pixels on a side, unless the region is smaller than a block.
constexpr int kPixelBlock = 10;
void pixelate(const Canvas& canvas, const ImageView& source, const PixelRect& region);
// The blocks' edges along one side of a region of `length` pixels from `start`: start, ..., end.
std::vector<int> pixelBlockEdges(int start, int length);

// The smallest rectangle of whole pixels holding everything from (left, top) to (right, bottom),
// limited to a range where no sum of two coordinates overflows.
PixelRect enclosing(double left, double top, double right, double bottom);
// The smallest rectangle holding both; an empty one adds nothing.
PixelRect unite(const PixelRect& a, const PixelRect& b);

}  // namespace quorvel::markup
