/*
 * Rasterizes into a Canvas, a BGRA view placed at an origin in picture coordinates, and clips
 * every write to Canvas::area. Solid and blended rectangle fills and outlines write whole pixels.
 * Anti-aliased shapes arrive as a SpanSource, which yields the covered x-intervals at a given y.
 * scanRows samples it kSubRows times per pixel row, and accumulate turns the spans into per-pixel
 * coverage, which fillCoverage converts to alpha. Capsules, convex polygons and ellipse rings
 * supply spans, and pixelate replaces blocks with their average colour taken from a separate
 * source image.
 */
#include "markup/raster.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace quorvel::markup {

namespace {

// Coordinates are kept within this range, far beyond any picture, so that sums and differences of
// two stay within int.
constexpr double kCoordinateLimit = 1 << 29;

int clampCoordinate(double v) {
  // The negated comparison is also true for NaN, which maps to the lower limit. Callers floor or
  // ceil first, so the cast does not truncate a fraction.
  if (!(v > -kCoordinateLimit)) return -static_cast<int>(kCoordinateLimit);  // NaN too
  if (v > kCoordinateLimit) return static_cast<int>(kCoordinateLimit);
  return static_cast<int>(v);
}

// Bytes are written in blue, green, red order; the fourth byte of the pixel is left as it is.
void put(uint8_t* p, Colour c) {
  p[0] = c.b;
  p[1] = c.g;
  p[2] = c.r;
}

void putBlended(uint8_t* p, Colour c, int alpha) {
  p[0] = blend(c.b, p[0], alpha);
  p[1] = blend(c.g, p[1], alpha);
  p[2] = blend(c.r, p[2], alpha);
}

// The x range where lo <= a * x + k <= hi, intersected with [left, right]; false when empty.
bool limitBySlab(double a, double k, double lo, double hi, double& left, double& right) {
  // With a zero slope the condition does not depend on x. The range is left untouched, and the
  // result is only whether k itself lies within [lo, hi].
  if (a == 0) return k >= lo && k <= hi;
  double x0 = (lo - k) / a, x1 = (hi - k) / a;
  // Dividing by a negative slope reverses the bounds. Example: a = 2, k = 1, lo = 0, hi = 5 limits
  // x to [-0.5, 2].
  if (x0 > x1) std::swap(x0, x1);
  left = std::max(left, x0);
  right = std::min(right, x1);
  return left <= right;
}

// Widens [left, right] by the disc's chord at y. Rows outside the disc leave both untouched.
void discSpan(Vec c, double radius, double y, double& left, double& right) {
  const double dy = y - c.y;
  if (std::abs(dy) > radius) return;
  const double h = std::sqrt(radius * radius - dy * dy);
  left = std::min(left, c.x - h);
  right = std::max(right, c.x + h);
}

}  // namespace

PixelRect Canvas::area() const {
  return {originX, originY, originX + view.width, originY + view.height};
}

Canvas Canvas::part(const PixelRect& r) const {
  const PixelRect c = intersection(r, area());
  // A clip with nothing in it keeps the base pointer but has zero size, so drawing through it
  // writes nothing.
  if (c.empty()) return {{view.bgra, 0, 0, view.stride}, originX, originY};
  return {view.sub({c.left - originX, c.top - originY, c.right - originX, c.bottom - originY}), c.left,
          c.top};
}

// The smallest integer rectangle covering the real one: (1.2, 3.7, 4.1, 5) becomes (1, 3, 5, 5).
PixelRect enclosing(double left, double top, double right, double bottom) {
  return {clampCoordinate(std::floor(left)), clampCoordinate(std::floor(top)),
          clampCoordinate(std::ceil(right)), clampCoordinate(std::ceil(bottom))};
}

PixelRect unite(const PixelRect& a, const PixelRect& b) {
  // Empty rectangles are ignored, so uniting into a default rectangle starts a running union.
  if (a.empty()) return b.empty() ? PixelRect{} : b;
  if (b.empty()) return a;
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

void fillRect(const Canvas& canvas, const PixelRect& r, Colour colour) {
  const PixelRect c = intersection(r, canvas.area());
  for (int y = c.top; y < c.bottom; ++y)
    for (int x = c.left; x < c.right; ++x) put(canvas.pixel(x, y), colour);
}

void blendRect(const Canvas& canvas, const PixelRect& r, Colour colour, int alpha) {
  const PixelRect c = intersection(r, canvas.area());
  for (int y = c.top; y < c.bottom; ++y)
    for (int x = c.left; x < c.right; ++x) putBlended(canvas.pixel(x, y), colour, alpha);
}

void outlineRect(const Canvas& canvas, const PixelRect& box, int width, Colour colour) {
  if (box.empty() || width <= 0) return;
  // In 64 bits: the box may reach the ends of int.
  const int64_t w = width;
  // A box too small to have a hole is filled solid, matching the case markPieces treats as a
  // whole.
  if (int64_t(box.right) - box.left <= 2 * w || int64_t(box.bottom) - box.top <= 2 * w) {
    fillRect(canvas, box, colour);
    return;
  }
  const int innerTop = int(box.top + w), innerBottom = int(box.bottom - w);
  fillRect(canvas, {box.left, box.top, box.right, innerTop}, colour);
  fillRect(canvas, {box.left, innerBottom, box.right, box.bottom}, colour);
  fillRect(canvas, {box.left, innerTop, int(box.left + w), innerBottom}, colour);
  fillRect(canvas, {int(box.right - w), innerTop, box.right, innerBottom}, colour);
}

namespace {

// Adds one line's covered stretches, merged, to the row's sums, within [from, to).
void accumulate(std::vector<Span>& spans, int from, int to, float* sums) {
  // Spans are sorted and merged when they overlap or touch, so one sub-row adds at most 1 to any
  // pixel, even where pen segments meet at joints.
  std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.left < b.left; });
  std::size_t i = 0;
  while (i < spans.size()) {
    double left = spans[i].left, right = spans[i].right;
    for (++i; i < spans.size() && spans[i].left <= right; ++i) right = std::max(right, spans[i].right);
    left = std::max(left, double(from));
    right = std::min(right, double(to));
    if (!(left < right)) continue;
    // A span covers the fraction of its first and last pixels that lies within it. [2.25, 5.5)
    // adds 0.75 to pixel 2, 1 to pixels 3 and 4, and 0.5 to pixel 5. A span within one pixel adds
    // its length.
    const int a = int(std::floor(left)), b = int(std::ceil(right));
    if (b - a == 1) {
      sums[a - from] += float(right - left);
      continue;
    }
    sums[a - from] += float(a + 1 - left);
    for (int x = a + 1; x < b - 1; ++x) sums[x - from] += 1.0f;
    sums[b - 1 - from] += float(right - (b - 1));
  }
}

template <class PerRow>
void scanRows(const PixelRect& r, const SpanSource& source, int subRows, PerRow&& perRow) {
  std::vector<float> sums(static_cast<std::size_t>(r.width()));
  std::vector<Span> spans;
  for (int y = r.top; y < r.bottom; ++y) {
    std::fill(sums.begin(), sums.end(), 0.0f);
    for (int k = 0; k < subRows; ++k) {
      spans.clear();
      // Each sub-row is sampled at its vertical centre. A pixel's sum therefore runs from 0 to
      // subRows.
      source(y + (k + 0.5) / subRows, spans);
      accumulate(spans, r.left, r.right, sums.data());
    }
    // perRow receives the finished sums once per row, and the buffer is reused for the next row.
    perRow(y, sums.data());
  }
}

}  // namespace

void fillCoverage(const Canvas& canvas, const PixelRect& bounds, const SpanSource& spans, Colour colour) {
  const PixelRect r = intersection(bounds, canvas.area());
  if (r.empty()) return;
  scanRows(r, spans, kSubRows, [&](int y, const float* sums) {
    for (int x = r.left; x < r.right; ++x) {
      const float s = sums[x - r.left];
      // Pixels with no coverage are skipped and left unblended.
      if (s <= 0) continue;
      // s > 0 here, where adding a half and truncating rounds to the nearest.
      const int alpha =
          std::min(255, int(s * (255.0f / kSubRows) + 0.5f));  // NOLINT(bugprone-incorrect-roundings)
      if (alpha > 0) putBlended(canvas.pixel(x, y), colour, alpha);
    }
  });
}

std::vector<double> coverage(const PixelRect& bounds, const SpanSource& spans, int subRows) {
  std::vector<double> out;
  if (bounds.empty()) return out;
  out.reserve(std::size_t(bounds.width()) * std::size_t(bounds.height()));
  scanRows(bounds, spans, subRows, [&](int, const float* sums) {
    // Row-major, one value per pixel of bounds, each the covered fraction between 0 and 1, with no
    // canvas involved.
    for (int x = 0; x < bounds.width(); ++x) out.push_back(double(sums[x]) / subRows);
  });
  return out;
}

// The capsule is the union of the two end discs and the band between them. These pieces overlap
// and together form a convex shape, so at any row their union is a single interval, and taking the
// min and max is exact.
void capsuleSpans(Vec a, Vec b, double radius, double y, std::vector<Span>& spans) {
  if (radius <= 0) return;
  double left = HUGE_VAL, right = -HUGE_VAL;
  discSpan(a, radius, y, left, right);
  discSpan(b, radius, y, left, right);
  const double dx = b.x - a.x, dy = b.y - a.y, length2 = dx * dx + dy * dy;
  if (length2 > 0) {
    // The band between the ends: 0 <= (p - a).d <= |d|^2 and |(p - a) x d| <= radius |d|.
    double l = -HUGE_VAL, r = HUGE_VAL;
    const double ry = y - a.y;
    // The first slab bounds the projection onto d. The second bounds the cross product, written
    // with the opposite sign, which the symmetric limits allow.
    if (limitBySlab(dx, ry * dy - a.x * dx, 0, length2, l, r) &&
        limitBySlab(-dy, ry * dx + a.x * dy, -radius * std::sqrt(length2), radius * std::sqrt(length2), l,
                    r)) {
      left = std::min(left, l);
      right = std::max(right, r);
    }
  }
  if (left <= right) spans.push_back({left, right});
}

void convexSpans(const std::vector<Vec>& corners, double y, std::vector<Span>& spans) {
  const std::size_t n = corners.size();
  if (n < 3) return;
  double area2 = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Vec p = corners[i], q = corners[(i + 1) % n];
    // Twice the signed area. Its sign gives the winding, so corners in either order work, and
    // collinear corners give zero and no spans.
    area2 += p.x * q.y - q.x * p.y;
  }
  if (area2 == 0) return;
  const double sign = area2 > 0 ? 1 : -1;
  double left = -HUGE_VAL, right = HUGE_VAL;
  for (std::size_t i = 0; i < n; ++i) {
    const Vec p = corners[i], q = corners[(i + 1) % n];
    const double ex = q.x - p.x, ey = q.y - p.y;
    // Inside: sign * (e x (point - p)) >= 0, a linear condition on x at this y.
    if (!limitBySlab(-ey * sign, (ex * (y - p.y) + ey * p.x) * sign, 0, HUGE_VAL, left, right)) return;
  }
  spans.push_back({left, right});
}

void ellipseRingSpans(Vec centre, double rx, double ry, double innerRx, double innerRy, double y,
                      std::vector<Span>& spans) {
  if (rx <= 0 || ry <= 0) return;
  const double dy = y - centre.y;
  // Rows at or beyond the outer tips have no span.
  if (std::abs(dy) >= ry) return;
  const double outer = rx * std::sqrt(1 - (dy / ry) * (dy / ry));
  // The hole is cut only when both inner half-axes are positive and the row passes through it;
  // otherwise the full chord is filled.
  if (innerRx > 0 && innerRy > 0 && std::abs(dy) < innerRy) {
    const double inner = innerRx * std::sqrt(1 - (dy / innerRy) * (dy / innerRy));
    spans.push_back({centre.x - outer, centre.x - inner});
    spans.push_back({centre.x + inner, centre.x + outer});
    return;
  }
  spans.push_back({centre.x - outer, centre.x + outer});
}

std::vector<int> pixelBlockEdges(int start, int length) {
  std::vector<int> edges{start};
  // The last block takes the remainder, so a length shorter than kPixelBlock is one block, and 2.5
  // kPixelBlock gives two blocks, the second 1.5 kPixelBlock wide.
  const int blocks = std::max(1, length / kPixelBlock);
  for (int i = 1; i < blocks; ++i) edges.push_back(start + i * kPixelBlock);
  edges.push_back(start + length);
  return edges;
}

void pixelate(const Canvas& canvas, const ImageView& source, const PixelRect& region) {
  const PixelRect r = source.clip(region);
  if (r.empty() || intersection(r, canvas.area()).empty()) return;
  // Blocks are laid out from the clipped region's corner, not the canvas's, so the grid does not
  // move when different parts of the picture are drawn.
  const std::vector<int> xs = pixelBlockEdges(r.left, r.width()), ys = pixelBlockEdges(r.top, r.height());
  for (std::size_t j = 0; j + 1 < ys.size(); ++j)
    for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
      const PixelRect block{xs[i], ys[j], xs[i + 1], ys[j + 1]};
      // A block that touches the canvas is still averaged over its whole extent in the source.
      // Each pixel's result therefore does not depend on which part the canvas holds.
      if (intersection(block, canvas.area()).empty()) continue;
      uint64_t sum[3] = {0, 0, 0};
      for (int y = block.top; y < block.bottom; ++y) {
        const uint8_t* p = source.row(y) + std::ptrdiff_t(block.left) * 4;
        for (int x = block.left; x < block.right; ++x, p += 4)
          for (int c = 0; c < 3; ++c) sum[c] += p[c];
      }
      const uint64_t n = uint64_t(block.width()) * uint64_t(block.height());
      // Rounded division of each channel sum. The sums are in blue, green, red order, so they are
      // reversed into Colour's red, green, blue.
      const Colour average{uint8_t((sum[2] + n / 2) / n), uint8_t((sum[1] + n / 2) / n),
                           uint8_t((sum[0] + n / 2) / n)};
      fillRect(canvas, block, average);
    }
}

}  // namespace quorvel::markup
