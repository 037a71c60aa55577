/*
 * Computes the geometry of each mark: the rectangles it may write, the spans that fill it, whether
 * a point hits it, and how handles, drags and Shift constraints change its points. Arrow marks are
 * reduced once by arrowShape to a shaft and a triangular head, and markBounds, markPieces,
 * markSpans and hits all work from that shape. markPieces starts from markBounds and clips every
 * piece to it. drawMark hands markSpans to fillCoverage, or uses the rectangle fills and the
 * painter directly. All point arithmetic goes through int64 or limited so that extreme coordinates
 * cannot overflow int.
 */
#include "markup/mark.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace quorvel::markup {

namespace {

Vec vec(Point p) {
  return {double(p.x), double(p.y)};
}

// The five kinds whose two points are opposite corners of a box, and the only kinds with eight
// resize handles.
bool isBox(Tool kind) {
  return kind == Tool::kRectangle || kind == Tool::kHighlighter || kind == Tool::kEllipse ||
         kind == Tool::kPixelate || kind == Tool::kCrop;
}

// drawn is false when there is nothing to draw. shaft is false when the head takes the whole
// length. head holds the tip followed by the two base corners.
struct ArrowShape {
  bool drawn = false;
  Vec start, shaftEnd;
  bool shaft = false;
  std::vector<Vec> head;
};

// Needs two points at different places; otherwise the shape comes back undrawn. Only the first two
// points are used.
ArrowShape arrowShape(const Mark& mark) {
  ArrowShape s;
  if (mark.points.size() < 2) return s;
  const Vec a = vec(mark.points[0]), b = vec(mark.points[1]);
  const double dx = b.x - a.x, dy = b.y - a.y, length = std::hypot(dx, dy);
  if (length == 0) return s;
  // A short arrow is all head, its breadth in proportion.
  const double full = arrowHeadLength(mark.width), head = std::min(full, length);
  // Example at width 4: full is 22 and the half breadth 13.2. A length of 11 gives a head of 11, a
  // half breadth of 6.6, and a base that falls on the start, so there is no shaft.
  const double half = arrowHeadHalfBreadth(mark.width) * head / full;
  const Vec u{dx / length, dy / length}, base{b.x - u.x * head, b.y - u.y * head};
  s.drawn = true;
  s.start = a;
  s.shaftEnd = base;
  // When head equals length the base sits at the start and no shaft is drawn.
  s.shaft = head < length;
  // The base corners lie half away on either side of the base, along the perpendicular (-u.y,
  // u.x).
  s.head = {b, {base.x - u.y * half, base.y + u.x * half}, {base.x + u.y * half, base.y - u.x * half}};
  return s;
}

// Projects p onto the segment, clamps the parameter to the ends and measures to that point. A
// zero-length segment gives the distance to a.
double distanceToSegment(Vec p, Vec a, Vec b) {
  const double dx = b.x - a.x, dy = b.y - a.y, length2 = dx * dx + dy * dy;
  double t = length2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

bool insideEllipse(Vec p, Vec c, double rx, double ry) {
  // A non-positive half-axis contains nothing. Because of this, hits treats an ellipse whose inner
  // half-axes shrink to zero as filled.
  if (rx <= 0 || ry <= 0) return false;
  const double u = (p.x - c.x) / rx, v = (p.y - c.y) / ry;
  return u * u + v * v <= 1;
}

PixelRect grown(const PixelRect& r, int by) {
  return {r.left - by, r.top - by, r.right + by, r.bottom + by};
}

// Inclusive on all four edges, so a point on the right or bottom edge counts as inside.
bool insideRect(Vec p, const PixelRect& r) {
  return !r.empty() && p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

// The colour of a step's number: white on a dark circle, black on a light one.
Colour numberColour(Colour fill) {
  // The weights sum to 1000, so the threshold is a weighted brightness of 160 out of 255. Palette
  // red (255,0,0) gives 76245 and takes white digits; palette yellow (255,221,0) gives 205972 and
  // takes black.
  return 299 * fill.r + 587 * fill.g + 114 * fill.b > 160000 ? Colour{0, 0, 0} : Colour{255, 255, 255};
}

}  // namespace

Point limited(Point p) {
  return {std::clamp(p.x, -kPointLimit, kPointLimit), std::clamp(p.y, -kPointLimit, kPointLimit)};
}

// Differences are taken in 64 bits after limiting, so no subtraction overflows.
Point constrainAngle(Point from, Point to) {
  from = limited(from);
  to = limited(to);
  const int64_t dx = int64_t(to.x) - from.x, dy = int64_t(to.y) - from.y;
  const int64_t ax = std::llabs(dx), ay = std::llabs(dy);
  // tan(22.5 degrees) = 0.41421...: below it the line is level, above its inverse upright.
  if (ay * 100000 <= ax * 41421) return {to.x, from.y};
  if (ax * 100000 <= ay * 41421) return {from.x, to.y};
  // The diagonal uses the rounded mean of the two offsets. From (0,0) to (10,8): 8/10 and 10/8
  // both lie outside the thresholds, so d = (10+8+1)/2 = 9 and the result is (9,9). Equal points
  // land in the level case and return from.
  const int64_t d = (ax + ay + 1) / 2;
  return limited({int(from.x + (dx < 0 ? -d : d)), int(from.y + (dy < 0 ? -d : d))});
}

// Each axis keeps its sign, and a zero offset counts as positive. From (0,0) to (-5,3) the side is
// 5, giving (-5,5).
Point constrainSquare(Point from, Point to) {
  from = limited(from);
  to = limited(to);
  const int64_t dx = int64_t(to.x) - from.x, dy = int64_t(to.y) - from.y;
  const int64_t side = std::max(std::llabs(dx), std::llabs(dy));
  return limited({int(from.x + (dx < 0 ? -side : side)), int(from.y + (dy < 0 ? -side : side))});
}

// Width 4 gives a letter height of 24 and a step radius of 16.
int textHeight(int width) {
  return 4 * width + 8;
}
int stepRadius(int width) {
  return 2 * width + 8;
}
double arrowHeadLength(int width) {
  return 3.0 * width + 10;
}
double arrowHeadHalfBreadth(int width) {
  return 0.6 * arrowHeadLength(width);
}

PixelRect markBox(const Mark& mark) {
  if (mark.points.size() < 2) return {};
  const Point a = mark.points[0], b = mark.points[1];
  const PixelRect r{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  // Corners are sorted, so points may be stored in any order. A box with no area comes back as the
  // default rectangle.
  return r.empty() ? PixelRect{} : r;
}

// A step's box is the square around its centre with sides of twice the radius.
PixelRect textBox(const Mark& mark, const TextPainter* painter) {
  if (mark.points.empty()) return {};
  const Point p = mark.points[0];
  if (mark.kind == Tool::kStep) {
    const int r = stepRadius(mark.width);
    return {p.x - r, p.y - r, p.x + r, p.y + r};
  }
  const int h = textHeight(mark.width);
  // The estimate without a painter is 0.6 of the letter height per UTF-16 unit, rounded up. Width
  // 4 and five units give ceil(0.6·24·5) = 72 by 24.
  Point size{int(std::ceil(0.6 * h * double(mark.text.size()))), h};
  if (painter) size = painter->measure(mark.text, h);
  // The far corner is computed in doubles and passed through enclosing, so a large measured size
  // cannot overflow int, and a negative size collapses to the anchor.
  return enclosing(p.x, p.y, double(p.x) + std::max(size.x, 0), double(p.y) + std::max(size.y, 0));
}

PixelRect markBounds(const Mark& mark, const TextPainter* painter) {
  if (mark.points.empty()) return {};
  switch (mark.kind) {
    case Tool::kRectangle:
    case Tool::kHighlighter:
    case Tool::kEllipse:
    case Tool::kPixelate:
    case Tool::kCrop:
      return markBox(mark);
    case Tool::kText:
    case Tool::kStep:
      return textBox(mark, painter);
    case Tool::kArrow: {
      const ArrowShape s = arrowShape(mark);
      if (!s.drawn) return {};
      // The stroke reaches half the width beyond the shaft's line, plus one pixel for anti-aliased
      // edges.
      const double r = mark.width / 2.0 + 1;
      PixelRect b = enclosing(std::min(s.start.x, s.shaftEnd.x) - r, std::min(s.start.y, s.shaftEnd.y) - r,
                              std::max(s.start.x, s.shaftEnd.x) + r, std::max(s.start.y, s.shaftEnd.y) + r);
      // Each head corner is grown by one pixel and united in, so the triangle's edges are covered
      // too.
      for (const Vec& v : s.head) b = unite(b, enclosing(v.x - 1, v.y - 1, v.x + 1, v.y + 1));
      return b;
    }
    case Tool::kLine:
    case Tool::kPen: {
      // Extremes over every stored point, tracked in 64 bits, then grown by half the width plus
      // one.
      int64_t l = mark.points[0].x, t = mark.points[0].y, r = l, b = t;
      for (const Point& p : mark.points) {
        l = std::min<int64_t>(l, p.x), t = std::min<int64_t>(t, p.y);
        r = std::max<int64_t>(r, p.x), b = std::max<int64_t>(b, p.y);
      }
      const double grow = mark.width / 2.0 + 1;
      return enclosing(double(l) - grow, double(t) - grow, double(r) + grow, double(b) + grow);
    }
  }
  // Reached only for a value outside the enumerators.
  return {};
}

namespace {

// The boxes of a capsule of `radius` around the segment from a to b, in stretches of about
// kPieceLength pixels along its longer axis.
constexpr int kPieceLength = 32;

// Splits the segment so that a diagonal stroke is covered by a staircase of small boxes rather
// than by its whole bounding box. A zero-length segment gives one box around the round cap.
void segmentPieces(Vec a, Vec b, double radius, std::vector<PixelRect>& pieces) {
  const double grow = radius + 1;
  const double length = std::max(std::abs(b.x - a.x), std::abs(b.y - a.y));
  // Length 100 gives 4 pieces of 25 pixels each. A length of 5000 would give 157 pieces and is
  // capped at 64.
  const int n = std::clamp(int(length / kPieceLength) + 1, 1, 64);
  for (int i = 0; i < n; ++i) {
    const double t0 = double(i) / n, t1 = double(i + 1) / n;
    const Vec p{a.x + (b.x - a.x) * t0, a.y + (b.y - a.y) * t0};
    const Vec q{a.x + (b.x - a.x) * t1, a.y + (b.y - a.y) * t1};
    pieces.push_back(enclosing(std::min(p.x, q.x) - grow, std::min(p.y, q.y) - grow,
                               std::max(p.x, q.x) + grow, std::max(p.y, q.y) + grow));
  }
}

// Half the breadth of the ellipse with this centre and half-axes at height y (0 outside it).
double halfBreadth(double cy, double rx, double ry, double y) {
  if (rx <= 0 || ry <= 0) return 0;
  const double v = (y - cy) / ry;
  // At or beyond the top and bottom tips the breadth is 0.
  return v >= 1 || v <= -1 ? 0 : rx * std::sqrt(1 - v * v);
}

// The ring of an ellipse outline within its box, in bands of rows: in each band, the stretches
// left and right of the hole that no pixel of the band's rows reaches into.
void ellipsePieces(const PixelRect& box, int width, std::vector<PixelRect>& pieces) {
  const double cx = (double(box.left) + box.right) / 2, cy = (double(box.top) + box.bottom) / 2;
  const double rx = box.width() / 2.0, ry = box.height() / 2.0, irx = rx - width, iry = ry - width;
  // Bands of 16 rows, fewer and taller ones for an ellipse of more than 2048 rows.
  const int64_t band = std::max<int64_t>(16, (int64_t(box.height()) + 127) / 128);
  for (int64_t top = box.top; top < box.bottom; top += band) {
    const int64_t bottom = std::min<int64_t>(top + band, box.bottom);
    // The outline is widest at the band row nearest the centre, and the hole is narrowest at the
    // row farthest from it. Taking those two rows keeps every pixel of the ring within the band's
    // pieces.
    const double nearest = std::clamp(cy, double(top), double(bottom));
    const double farthest =
        std::abs(double(top) - cy) > std::abs(double(bottom) - cy) ? double(top) : double(bottom);
    const double outer = halfBreadth(cy, rx, ry, nearest);
    // Inner half-axes of zero or less make halfBreadth return 0, so a thick outline falls to the
    // single-piece case.
    const double hole = halfBreadth(cy, irx, iry, farthest);
    const auto piece = [&](double l, double r) {
      const PixelRect p = intersection(enclosing(l - 1, double(top), r + 1, double(bottom)), box);
      if (!p.empty()) pieces.push_back(p);
    };
    // Each piece reaches one pixel into the hole and one beyond the outline before being clipped
    // to the box. A hole of two pixels or less is not worth splitting around.
    if (hole > 2) {
      piece(cx - outer, cx - hole + 1);
      piece(cx + hole - 1, cx + outer);
    } else {
      piece(cx - outer, cx + outer);
    }
  }
}

}  // namespace

// An empty markBounds also covers the cases with too few points, so the cases below can index
// points[0] safely.
std::vector<PixelRect> markPieces(const Mark& mark, const TextPainter* painter) {
  std::vector<PixelRect> pieces;
  const PixelRect bounds = markBounds(mark, painter);
  if (bounds.empty()) return pieces;
  const double radius = mark.width / 2.0;
  switch (mark.kind) {
    case Tool::kRectangle: {
      const PixelRect b = markBox(mark);
      // A width of 0 still gets one-pixel strips. When the box is no more than twice the width
      // across, it falls through to the whole bounds, matching outlineRect, which fills such a box
      // solid.
      const int w = std::max(mark.width, 1);
      if (int64_t(b.width()) <= 2 * int64_t(w) || int64_t(b.height()) <= 2 * int64_t(w)) break;
      pieces = {{b.left, b.top, b.right, b.top + w},
                {b.left, b.bottom - w, b.right, b.bottom},
                {b.left, b.top + w, b.left + w, b.bottom - w},
                {b.right - w, b.top + w, b.right, b.bottom - w}};
      return pieces;
    }
    case Tool::kEllipse:
      ellipsePieces(markBox(mark), mark.width, pieces);
      return pieces;
    case Tool::kLine:
    case Tool::kPen: {
      const std::size_t n =
          mark.kind == Tool::kLine ? std::min<std::size_t>(2, mark.points.size()) : mark.points.size();
      // A single point is drawn as a disc, so it gets one cap-sized piece. A line uses only its
      // first two points.
      if (n == 1) segmentPieces(vec(mark.points[0]), vec(mark.points[0]), radius, pieces);
      for (std::size_t i = 1; i < n; ++i)
        segmentPieces(vec(mark.points[i - 1]), vec(mark.points[i]), radius, pieces);
      // Segment boxes are grown beyond the stroke, so they are cut back to the bounds to keep the
      // rule that every piece lies within markBounds.
      for (PixelRect& p : pieces) p = intersection(p, bounds);
      return pieces;
    }
    case Tool::kArrow: {
      const ArrowShape s = arrowShape(mark);
      // The head box is always added. It comes from the same corners that markBounds grew and
      // united.
      if (s.shaft) segmentPieces(s.start, s.shaftEnd, radius, pieces);
      PixelRect head;
      for (const Vec& v : s.head) head = unite(head, enclosing(v.x - 1, v.y - 1, v.x + 1, v.y + 1));
      pieces.push_back(head);
      for (PixelRect& p : pieces) p = intersection(p, bounds);
      return pieces;
    }
    default:
      break;
  }
  // Highlighter, pixelate, crop, text, step and thin rectangles write the whole of their bounds.
  pieces = {bounds};
  return pieces;
}

// Each returned source keeps its own copies of the values it needs, so it stays usable after the
// mark changes or is destroyed.
SpanSource markSpans(const Mark& mark) {
  const double radius = mark.width / 2.0;
  switch (mark.kind) {
    case Tool::kLine:
    case Tool::kPen: {
      std::vector<Vec> points;
      for (const Point& p : mark.points) points.push_back(vec(p));
      if (mark.kind == Tool::kLine) points.resize(std::min<std::size_t>(points.size(), 2));
      // No points gives no spans. One point gives a disc. Otherwise each segment adds its capsule,
      // and accumulate merges the overlaps at joints.
      return [points, radius](double y, std::vector<Span>& spans) {
        if (points.size() == 1) capsuleSpans(points[0], points[0], radius, y, spans);
        for (std::size_t i = 1; i < points.size(); ++i) {
          const Vec a = points[i - 1], b = points[i];
          // Skips segments whose height range, widened by the radius, misses this row.
          if (y < std::min(a.y, b.y) - radius || y > std::max(a.y, b.y) + radius) continue;
          capsuleSpans(a, b, radius, y, spans);
        }
      };
    }
    case Tool::kArrow: {
      const ArrowShape s = arrowShape(mark);
      return [s, radius](double y, std::vector<Span>& spans) {
        if (!s.drawn) return;
        if (s.shaft) capsuleSpans(s.start, s.shaftEnd, radius, y, spans);
        convexSpans(s.head, y, spans);
      };
    }
    case Tool::kEllipse: {
      const PixelRect b = markBox(mark);
      const Vec c{(double(b.left) + b.right) / 2, (double(b.top) + b.bottom) / 2};
      const double rx = b.width() / 2.0, ry = b.height() / 2.0, w = mark.width;
      return [c, rx, ry, w](double y, std::vector<Span>& spans) {
        // Inner half-axes of zero or less make ellipseRingSpans fill the whole ellipse, which is
        // how a thick outline on a small box is drawn. A box with no area has zero half-axes and
        // draws nothing.
        ellipseRingSpans(c, rx, ry, rx - w, ry - w, y, spans);
      };
    }
    case Tool::kStep: {
      const Vec c = mark.points.empty() ? Vec{} : vec(mark.points[0]);
      const double r = mark.points.empty() ? 0 : stepRadius(mark.width);
      // Inner half-axes of 0 give a filled disc. A step without a point gets radius 0 and draws
      // nothing.
      return [c, r](double y, std::vector<Span>& spans) { ellipseRingSpans(c, r, r, 0, 0, y, spans); };
    }
    default:
      // Rectangle, highlighter, text, pixelate and crop are not drawn from spans.
      return [](double, std::vector<Span>&) {};
  }
}

void drawMark(const Canvas& canvas, const Mark& mark, int stepNumber, const TextPainter* painter) {
  switch (mark.kind) {
    case Tool::kRectangle:
      outlineRect(canvas, markBox(mark), mark.width, mark.colour);
      return;
    case Tool::kHighlighter:
      // The highlighter ignores the mark's colour and always blends the fixed yellow at the fixed
      // opacity.
      blendRect(canvas, markBox(mark), kHighlighterColour, kHighlighterAlpha);
      return;
    case Tool::kEllipse:
    case Tool::kLine:
    case Tool::kArrow:
    case Tool::kPen:
      fillCoverage(canvas, markBounds(mark, painter), markSpans(mark), mark.colour);
      return;
    case Tool::kStep: {
      const PixelRect box = textBox(mark, painter);
      fillCoverage(canvas, box, markSpans(mark), mark.colour);
      if (painter) {
        // The digits are ASCII, so widening each char gives the same UTF-16 text. Their letter
        // height equals the circle's radius, and canvas.part limits the painter to the circle's
        // box.
        const std::string digits = std::to_string(stepNumber);
        painter->draw(canvas.part(box), box, std::u16string(digits.begin(), digits.end()),
                      stepRadius(mark.width), numberColour(mark.colour));
      }
      return;
    }
    case Tool::kText:
      // Without a painter, or with no text, a text mark draws nothing.
      if (painter && !mark.text.empty()) {
        const PixelRect box = textBox(mark, painter);
        painter->draw(canvas.part(box), box, mark.text, textHeight(mark.width), mark.colour);
      }
      return;
    case Tool::kPixelate:
    case Tool::kCrop:
      return;
  }
}

bool hits(const Mark& mark, Point at, int tolerance, const TextPainter* painter) {
  if (mark.points.empty()) return false;
  // Tests the centre of the pixel at `at`, not its top-left corner.
  const Vec p{at.x + 0.5, at.y + 0.5};
  // A negative tolerance counts as zero.
  const double t = std::max(tolerance, 0), radius = mark.width / 2.0;
  switch (mark.kind) {
    case Tool::kRectangle: {
      const PixelRect box = markBox(mark);
      // A rectangle hits within its outline band, widened by the tolerance on both sides. Box
      // 0..100, width 4, tolerance 2: the grown box is -2..102 and the inner box 6..94, so pixel
      // (3,50) hits and (50,50) does not. When the inner box is empty, the whole grown box hits.
      if (!insideRect(p, grown(box, int(t)))) return false;
      const int in = mark.width + int(t);
      const PixelRect inner{box.left + in, box.top + in, box.right - in, box.bottom - in};
      return inner.empty() ||
             !(p.x > inner.left && p.x < inner.right && p.y > inner.top && p.y < inner.bottom);
    }
    case Tool::kHighlighter:
    case Tool::kPixelate:
    case Tool::kCrop:
      return insideRect(p, grown(markBox(mark), int(t)));
    case Tool::kText:
      return insideRect(p, grown(textBox(mark, painter), int(t)));
    case Tool::kStep:
      // Measures from the centre point to the pixel's centre, so the circle grows by the
      // tolerance.
      return std::hypot(p.x - mark.points[0].x, p.y - mark.points[0].y) <= stepRadius(mark.width) + t;
    case Tool::kEllipse: {
      const PixelRect b = markBox(mark);
      const Vec c{(double(b.left) + b.right) / 2, (double(b.top) + b.bottom) / 2};
      const double rx = b.width() / 2.0, ry = b.height() / 2.0;
      // Inside the outer ellipse grown by the tolerance, and outside the inner one shrunk by width
      // plus tolerance. When the inner half-axes reach zero, insideEllipse is false there and the
      // whole ellipse hits.
      return insideEllipse(p, c, rx + t, ry + t) &&
             !insideEllipse(p, c, rx - mark.width - t, ry - mark.width - t);
    }
    case Tool::kArrow: {
      const ArrowShape s = arrowShape(mark);
      if (!s.drawn) return false;
      std::vector<Span> spans;
      // The head is a triangle, so at this row convexSpans gives at most one span. The tolerance
      // is not applied to the head.
      convexSpans(s.head, p.y, spans);
      if (!spans.empty() && p.x >= spans[0].left && p.x <= spans[0].right) return true;
      // The stroke test runs along the whole segment from start to tip, not just to the head's
      // base.
      return distanceToSegment(p, vec(mark.points[0]), vec(mark.points[1])) <= radius + t;
    }
    case Tool::kLine:
    case Tool::kPen: {
      const std::size_t n =
          mark.kind == Tool::kLine ? std::min<std::size_t>(2, mark.points.size()) : mark.points.size();
      if (n == 1) return distanceToSegment(p, vec(mark.points[0]), vec(mark.points[0])) <= radius + t;
      for (std::size_t i = 1; i < n; ++i)
        if (distanceToSegment(p, vec(mark.points[i - 1]), vec(mark.points[i])) <= radius + t) return true;
      return false;
    }
  }
  return false;
}

std::vector<Point> handles(const Mark& mark) {
  if (isBox(mark.kind)) {
    if (mark.points.size() < 2) return {};
    const Point a = mark.points[0], c = mark.points[1];
    const int l = std::min(a.x, c.x), t = std::min(a.y, c.y), r = std::max(a.x, c.x), bo = std::max(a.y, c.y);
    // Midpoints are summed in 64 bits so that extreme corners do not overflow. Integer division
    // rounds them toward zero.
    const int mx = int((int64_t(l) + r) / 2), my = int((int64_t(t) + bo) / 2);
    // Index order is the handle numbering resized expects: even numbers are corners, odd numbers
    // are edge middles.
    return {{l, t}, {mx, t}, {r, t}, {r, my}, {r, bo}, {mx, bo}, {l, bo}, {l, my}};
  }
  if ((mark.kind == Tool::kLine || mark.kind == Tool::kArrow) && mark.points.size() >= 2)
    return {mark.points[0], mark.points[1]};
  return {};
}

Mark resized(const Mark& mark, int handle, Point to, bool shift) {
  Mark m = mark;
  to = limited(to);
  if ((m.kind == Tool::kLine || m.kind == Tool::kArrow) && m.points.size() >= 2 &&
      (handle == 0 || handle == 1)) {
    // With Shift the dragged end is constrained relative to the other end, which stays fixed.
    m.points[handle] = shift ? constrainAngle(m.points[1 - handle], to) : to;
    return m;
  }
  // An unknown handle, a kind without handles, or too few points returns the mark unchanged.
  if (!isBox(m.kind) || m.points.size() < 2 || handle < 0 || handle > 7) return m;
  const Point a = m.points[0], c = m.points[1];
  int l = std::min(a.x, c.x), t = std::min(a.y, c.y), r = std::max(a.x, c.x), b = std::max(a.y, c.y);
  const bool corner = handle % 2 == 0;
  // Shift affects only corner handles. An edge handle with Shift moves its edge as it does
  // without.
  if (corner && shift) {
    // The opposite corner stays where it is.
    const Point fixed{handle == 0 || handle == 6 ? r : l, handle == 0 || handle == 2 ? b : t};
    m.points = {fixed, constrainSquare(fixed, to)};
    return m;
  }
  // Each handle moves the edges it sits on. An edge may be dragged past its opposite, which leaves
  // l > r or t > b; markBox sorts the corners again.
  if (handle == 0 || handle == 6 || handle == 7) l = to.x;
  if (handle == 2 || handle == 3 || handle == 4) r = to.x;
  if (handle == 0 || handle == 1 || handle == 2) t = to.y;
  if (handle == 4 || handle == 5 || handle == 6) b = to.y;
  m.points = {{l, t}, {r, b}};
  return m;
}

Mark moved(const Mark& mark, int dx, int dy) {
  Mark m = mark;
  // The sum is formed in 64 bits and clamped, so even dx or dy near the ends of int cannot
  // overflow.
  for (Point& p : m.points)
    p = limited({int(std::clamp<int64_t>(int64_t(p.x) + dx, -kPointLimit, kPointLimit)),
                 int(std::clamp<int64_t>(int64_t(p.y) + dy, -kPointLimit, kPointLimit))});
  return m;
}

}  // namespace quorvel::markup
