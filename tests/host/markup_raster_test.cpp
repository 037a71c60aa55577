/*
 * Checks how marks are rasterised onto BGRA pixel buffers. Some checks are against exact expected
 * pixels: rectangle outlines, highlighter blends, crisp level and upright lines, and pixelation
 * blocks and their averages. Others are against plain geometry: segment, ellipse-ring and triangle
 * spans are sampled at random points, and coverage is compared with a finely sampled coverage of
 * the same spans. Sheet supplies each buffer and fills the fourth byte of every pixel with a
 * marker, so tests can check that drawing leaves that byte alone. shapeCases feeds both the span
 * test and the coverage test.
 */
#include "markup/raster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <ostream>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "markup/mark.h"

namespace quorvel::markup {

// Colours in failures as red, green, blue.
void PrintTo(const Colour& c, std::ostream* os) {
  *os << "(" << int(c.r) << "," << int(c.g) << "," << int(c.b) << ")";
}

namespace {

// Each channel differs from the ink's, so any change to a pixel shows in every channel.
constexpr Colour kBackground{40, 90, 200};
constexpr Colour kInk{255, 0, 0};

// A picture of one colour, the fourth byte of each pixel 0x5A.
struct Sheet {
  int width, height;
  std::vector<uint8_t> bgra;
  // The size is computed in size_t, so width times height times 4 is not formed in int.
  Sheet(int w, int h, Colour c = kBackground) : width(w), height(h), bgra(std::size_t(w) * h * 4) {
    for (std::size_t i = 0; i < bgra.size(); i += 4) {
      // Bytes are stored blue, green, red, then the marker byte.
      bgra[i] = c.b, bgra[i + 1] = c.g, bgra[i + 2] = c.r, bgra[i + 3] = 0x5A;
    }
  }
  // The stride is width * 4, so rows are packed with no padding.
  Canvas canvas() { return {{bgra.data(), width, height, width * 4}, 0, 0}; }
  ImageView view() const { return {bgra.data(), width, height, width * 4}; }
  // Reads the blue, green, red bytes back as a Colour in red, green, blue order.
  Colour at(int x, int y) const {
    const uint8_t* p = &bgra[(std::size_t(y) * width + x) * 4];
    return {p[2], p[1], p[0]};
  }
  uint8_t fourth(int x, int y) const { return bgra[(std::size_t(y) * width + x) * 4 + 3]; }
};

Mark mark(Tool kind, std::vector<Point> points, int width, Colour colour = kInk) {
  Mark m;
  m.kind = kind;
  m.points = std::move(points);
  m.width = width;
  m.colour = colour;
  return m;
}

TEST(MarkupRaster, RectangleCoversExactlyTheWidthInsideEachEdge) {
  struct Box {
    int left, top, right, bottom;
  } boxes[] = {{5, 6, 45, 36},   {0, 0, 50, 40},   {10, 10, 11, 11},
               {10, 10, 17, 30}, {10, 10, 26, 26}, {3, 20, 47, 29}};
  for (const Box& b : boxes)
    for (int width : kWidths)
      for (int corner = 0; corner < 4; ++corner) {
        // Dragged from each of the four corners.
        const Point from{corner & 1 ? b.right : b.left, corner & 2 ? b.bottom : b.top};
        const Point to{corner & 1 ? b.left : b.right, corner & 2 ? b.top : b.bottom};
        SCOPED_TRACE("box " + std::to_string(b.left) + "," + std::to_string(b.top) + " to " +
                     std::to_string(b.right) + "," + std::to_string(b.bottom) + " width " +
                     std::to_string(width) + " from corner " + std::to_string(corner));
        Sheet sheet(50, 40);
        drawMark(sheet.canvas(), mark(Tool::kRectangle, {from, to}, width), 0, nullptr);
        for (int y = 0; y < sheet.height; ++y)
          for (int x = 0; x < sheet.width; ++x) {
            // Expected ink: inside the half-open box and within `width` of any edge. For box
            // 10..17 with width 4, columns 10 to 13 and 13 to 16 overlap, so the whole 7-wide box
            // is filled.
            const bool inBox = x >= b.left && x < b.right && y >= b.top && y < b.bottom;
            const bool nearEdge =
                x < b.left + width || x >= b.right - width || y < b.top + width || y >= b.bottom - width;
            ASSERT_EQ(sheet.at(x, y), inBox && nearEdge ? kInk : kBackground) << x << "," << y;
            // Drawing must never change the fourth byte.
            ASSERT_EQ(sheet.fourth(x, y), 0x5A);
          }
      }
}

TEST(MarkupRaster, HighlighterBlendsItsYellowOverEachPixelOfItsBox) {
  for (Colour under : {Colour{0, 0, 0}, Colour{255, 255, 255}, kBackground}) {
    Sheet sheet(30, 20, under);
    // Dragged from (25, 15) back to (4, 3), so the box is x 4..24, y 3..14 whatever the drag
    // direction.
    drawMark(sheet.canvas(), mark(Tool::kHighlighter, {{25, 15}, {4, 3}}, 4, kPalette[4]), 0, nullptr);
    // The expected pixel blends red 255, green 255 and blue 0 over the colour underneath with
    // weight 128.
    const Colour blended{blend(255, under.r, 128), blend(255, under.g, 128), blend(0, under.b, 128)};
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 30; ++x)
        ASSERT_EQ(sheet.at(x, y), x >= 4 && x < 25 && y >= 3 && y < 15 ? blended : under) << x << "," << y;
  }
  // Weight 128 rounds to nearest: 255 over 0 gives 128, and 0 over 255 gives 127.
  EXPECT_EQ(blend(255, 0, 128), 128);
  EXPECT_EQ(blend(255, 255, 128), 255);
  EXPECT_EQ(blend(0, 255, 128), 127);
  // Weight 255 must give the top value exactly and weight 0 the bottom value, for every byte.
  for (int c = 0; c < 256; ++c) {
    EXPECT_EQ(blend(uint8_t(c), 77, 255), c);
    EXPECT_EQ(blend(77, uint8_t(c), 0), c);
  }
}

// The shapes and the plain definitions they are drawn from: every point within the radius of a
// segment, or between two ellipses, or inside a triangle.
struct ShapeCase {
  std::string name;
  SpanSource spans;
  std::function<bool(double, double)> inside;
  PixelRect bounds;
};

// Projects the point onto the segment, clamps the parameter to 0..1 so the nearest point stays on
// the segment, and returns the distance to it; a zero-length segment measures from a.
double segmentDistance(double px, double py, Vec a, Vec b) {
  const double dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
  const double t = l2 > 0 ? std::clamp(((px - a.x) * dx + (py - a.y) * dy) / l2, 0.0, 1.0) : 0;
  return std::hypot(px - a.x - t * dx, py - a.y - t * dy);
}

std::vector<ShapeCase> shapeCases() {
  std::vector<ShapeCase> cases;
  const Vec centre{60.3, 50.7};
  // 24 directions in steps of 15 degrees, each with every width; the segment is 40 long from an
  // off-grid centre.
  for (int degrees = 0; degrees < 360; degrees += 15)
    for (int width : kWidths) {
      // The radius is half the stroke width: width 8 covers points within 4 of the segment.
      const double a = degrees * std::numbers::pi / 180, r = width / 2.0;
      const Vec from = centre, to{centre.x + 40 * std::cos(a), centre.y + 40 * std::sin(a)};
      cases.push_back({"segment at " + std::to_string(degrees) + " degrees, width " + std::to_string(width),
                       [=](double y, std::vector<Span>& s) { capsuleSpans(from, to, r, y, s); },
                       [=](double x, double y) { return segmentDistance(x, y, from, to) <= r; },
                       {0, 0, 120, 100}});
    }
  // The inner ellipse is the outer one shrunk by the full width. For half (3, 3) with width 4 the
  // inner radii are -1, so `in` rejects every point and the ring is the whole ellipse.
  for (Vec half : {Vec{30, 20}, Vec{5, 40}, Vec{50.5, 50.5}, Vec{3, 3}})
    for (int width : kWidths) {
      const Vec h = half;
      const double w = width;
      auto in = [](double x, double y, Vec c, double rx, double ry) {
        return rx > 0 && ry > 0 && (x - c.x) * (x - c.x) / (rx * rx) + (y - c.y) * (y - c.y) / (ry * ry) <= 1;
      };
      cases.push_back({"ellipse " + std::to_string(half.x) + " by " + std::to_string(half.y) + ", width " +
                           std::to_string(width),
                       [=](double y, std::vector<Span>& s) {
                         ellipseRingSpans(centre, h.x, h.y, h.x - w, h.y - w, y, s);
                       },
                       [=](double x, double y) {
                         return in(x, y, centre, h.x, h.y) && !in(x, y, centre, h.x - w, h.y - w);
                       },
                       {0, 0, 120, 110}});
    }
  const std::vector<Vec> triangle{{10.2, 80.9}, {97.5, 12.25}, {64, 99}};
  cases.push_back({"triangle",
                   [=](double y, std::vector<Span>& s) { convexSpans(triangle, y, s); },
                   [=](double x, double y) {
                     // A point is inside when each edge's cross product has the same sign as the
                     // first non-zero one. Zero counts as inside, so either winding works and edge
                     // points are kept.
                     double sign = 0;
                     for (int i = 0; i < 3; ++i) {
                       const Vec p = triangle[i], q = triangle[(i + 1) % 3];
                       const double c = (q.x - p.x) * (y - p.y) - (q.y - p.y) * (x - p.x);
                       if (sign == 0) sign = c;
                       if (c * sign < 0) return false;
                     }
                     return true;
                   },
                   {0, 0, 110, 110}});
  return cases;
}

TEST(MarkupRaster, SpansHoldExactlyThePointsOfTheirShapes) {
  // The fixed seed makes every run sample the same points.
  std::mt19937 random(5);
  std::uniform_real_distribution<double> unit(0, 1);
  for (const ShapeCase& c : shapeCases()) {
    SCOPED_TRACE(c.name);
    std::vector<Span> spans;
    for (int i = 0; i < 4000; ++i) {
      const double x = c.bounds.left + unit(random) * c.bounds.width();
      const double y = c.bounds.top + unit(random) * c.bounds.height();
      spans.clear();
      c.spans(y, spans);
      bool inSpans = false, nearEdge = false;
      for (const Span& s : spans) {
        // Spans are closed, so x on either end counts as inside.
        inSpans = inSpans || (x >= s.left && x <= s.right);
        nearEdge = nearEdge || std::abs(x - s.left) < 1e-9 || std::abs(x - s.right) < 1e-9;
      }
      // Points within 1e-9 of a span end are skipped, since rounding there may disagree with the
      // plain definition.
      if (!nearEdge) {
        ASSERT_EQ(inSpans, c.inside(x, y)) << x << "," << y;
      }
    }
  }
}

TEST(MarkupRaster, CoverageIsWithinItsBoundOfTheCoveredArea) {
  double worst = 0;
  for (const ShapeCase& c : shapeCases()) {
    SCOPED_TRACE(c.name);
    // The default sampling is checked against 1024 lines per pixel, taken as the true area.
    const std::vector<double> ours = coverage(c.bounds, c.spans);
    // 1024 lines a pixel: the covered area to within a few thousandths.
    const std::vector<double> exact = coverage(c.bounds, c.spans, 1024);
    for (std::size_t i = 0; i < ours.size(); ++i) {
      ASSERT_LE(std::abs(ours[i] - exact[i]), kCoverageErrorBound) << "pixel " << i;
      worst = std::max(worst, std::abs(ours[i] - exact[i]));
    }
  }
  // Prints the worst error seen across all shapes next to the bound.
  std::printf("largest coverage error: %.4f (bound %.4f)\n", worst, kCoverageErrorBound);
}

TEST(MarkupRaster, LevelAndUprightLinesAreCrisp) {
  // Width 4 on the corners between pixels: four whole rows or columns, the round ends shaded.
  for (bool upright : {false, true}) {
    Sheet sheet(60, 60);
    // The ends lie on pixel corners, so a width-4 line at 30 covers exactly rows 28 to 31 along
    // its length.
    const Point a = upright ? Point{30, 10} : Point{10, 30}, b = upright ? Point{30, 50} : Point{50, 30};
    drawMark(sheet.canvas(), mark(Tool::kLine, {a, b}, 4), 0, nullptr);
    for (int along = 10; along < 50; ++along)
      for (int across = 26; across < 34; ++across) {
        const Colour c = upright ? sheet.at(across, along) : sheet.at(along, across);
        ASSERT_EQ(c, across >= 28 && across < 32 ? kInk : kBackground) << along << "," << across;
      }
    // The round cap of radius 2 reaches from 10 back to 8, so pixel 8 is partly covered: neither
    // ink nor background. Pixel 4 is past the cap.
    const Colour beyondEnd = upright ? sheet.at(29, 8) : sheet.at(8, 29);
    EXPECT_NE(beyondEnd, kInk);
    EXPECT_NE(beyondEnd, kBackground);
    EXPECT_EQ(upright ? sheet.at(29, 4) : sheet.at(4, 29), kBackground);
  }
}

TEST(MarkupRaster, AntiAliasedPixelsBlendByTheirCoverage) {
  // Each pixel is the ink blended over the background by its covered fraction: fully covered
  // pixels are the ink exactly, uncovered ones untouched, the rest within the coverage bound.
  const std::vector<Mark> marks = {
      mark(Tool::kLine, {{7, 9}, {73, 41}}, 8),
      mark(Tool::kArrow, {{70, 5}, {12, 52}}, 4),
      mark(Tool::kEllipse, {{4, 3}, {77, 57}}, 2),
      mark(Tool::kPen, {{5, 50}, {20, 10}, {40, 50}, {60, 12}}, 8),
      mark(Tool::kStep, {{40, 30}}, 4),
      mark(Tool::kArrow, {{30, 30}, {36, 28}}, 8),
  };
  for (const Mark& m : marks) {
    SCOPED_TRACE("kind " + std::to_string(int(m.kind)));
    Sheet sheet(80, 60);
    drawMark(sheet.canvas(), m, 1, nullptr);
    const PixelRect all{0, 0, 80, 60};
    // The reference uses 4096 lines per pixel, so its fractions stand in for the exact covered
    // area.
    const std::vector<double> exact = coverage(all, markSpans(m), 4096);
    int partial = 0;
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 80; ++x) {
        const double f = exact[std::size_t(y) * 80 + x];
        const Colour got = sheet.at(x, y);
        if (f == 0) {
          ASSERT_EQ(got, kBackground) << x << "," << y;
        }
        if (f == 1) {
          ASSERT_EQ(got, kInk) << x << "," << y;
        }
        partial += f > 0 && f < 1;
        // The ink is (255, 0, 0), so red mixes ink and background by f, while green and blue keep
        // only the background's 1 - f share.
        const double want[3] = {f * 255 + (1 - f) * kBackground.r, (1 - f) * kBackground.g,
                                (1 - f) * kBackground.b};
        const uint8_t have[3] = {got.r, got.g, got.b};
        for (int k = 0; k < 3; ++k)
          ASSERT_LE(std::abs(have[k] - want[k]), kCoverageErrorBound * 255 + 1) << x << "," << y;
      }
    // Each mark must have some partly covered pixels, so the blend check is not vacuous.
    EXPECT_GT(partial, 0);
  }
}

TEST(MarkupRaster, PixelBlocksAreAtLeastTenPixelsWhereTheRegionAllows) {
  // Blocks are 10 wide and the last block takes the remainder up to 19. So 29 splits at 0, 10, 29
  // (last block 19), 35 at 0, 10, 20, 35 (last block 15), and a length under 20 stays one block.
  struct Row {
    int length;
    std::vector<int> edges;
  } rows[] = {{1, {0, 1}},       {9, {0, 9}},       {10, {0, 10}},         {19, {0, 19}},
              {20, {0, 10, 20}}, {29, {0, 10, 29}}, {35, {0, 10, 20, 35}}, {40, {0, 10, 20, 30, 40}}};
  for (const Row& r : rows) {
    EXPECT_EQ(pixelBlockEdges(0, r.length), r.edges) << r.length;
    std::vector<int> shifted = r.edges;
    // Starting the run at 7 shifts every edge by 7 and changes nothing else.
    for (int& e : shifted) e += 7;
    EXPECT_EQ(pixelBlockEdges(7, r.length), shifted) << r.length;
  }
}

TEST(MarkupRaster, PixelationMakesEachBlockTheRoundedAverageOfItsPixels) {
  std::mt19937 random(3);
  Sheet source(64, 48);
  // Random bytes include the fourth byte, so the check below compares it with the source rather
  // than with the marker.
  for (auto& b : source.bgra) b = uint8_t(random());
  struct Region {
    PixelRect r;
    PixelRect clipped;
  } regions[] = {{{3, 4, 38, 33}, {3, 4, 38, 33}},
                 {{-15, -6, 20, 17}, {0, 0, 20, 17}},  // the grid starts at the picture's corner
                 {{50, 40, 90, 90}, {50, 40, 64, 48}},
                 {{10, 10, 16, 14}, {10, 10, 16, 14}}};  // smaller than a block: one block
  for (const Region& region : regions) {
    Sheet out = source;
    pixelate(out.canvas(), source.view(), region.r);
    const PixelRect c = region.clipped;
    // Expected blocks are laid out over the clipped region, so a region reaching past the picture
    // starts its grid at the picture's edge.
    const std::vector<int> xs = pixelBlockEdges(c.left, c.width()), ys = pixelBlockEdges(c.top, c.height());
    for (std::size_t j = 0; j + 1 < ys.size(); ++j)
      for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
        uint64_t sum[3] = {}, n = 0;
        for (int y = ys[j]; y < ys[j + 1]; ++y)
          for (int x = xs[i]; x < xs[i + 1]; ++x, ++n) {
            const Colour s = source.at(x, y);
            sum[0] += s.r, sum[1] += s.g, sum[2] += s.b;
          }
        // n is incremented in the inner loop, so it counts the block's pixels; each channel's mean
        // is rounded to nearest by lround.
        const Colour average{uint8_t(std::lround(double(sum[0]) / n)),
                             uint8_t(std::lround(double(sum[1]) / n)),
                             uint8_t(std::lround(double(sum[2]) / n))};
        for (int y = ys[j]; y < ys[j + 1]; ++y)
          for (int x = xs[i]; x < xs[i + 1]; ++x) ASSERT_EQ(out.at(x, y), average) << x << "," << y;
      }
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x) {
        // Pixels outside the clipped region must keep the source colour, and the fourth byte must
        // match everywhere.
        if (!c.contains(x, y)) {
          ASSERT_EQ(out.at(x, y), source.at(x, y)) << x << "," << y;
        }
        ASSERT_EQ(out.fourth(x, y), source.fourth(x, y));
      }
  }
}

TEST(MarkupRaster, HugeCoordinatesClipWithoutOverflow) {
  // The extreme int values test that edge arithmetic stays in range.
  const int big = std::numeric_limits<int>::max(), small = std::numeric_limits<int>::min();
  Sheet sheet(20, 10);
  const Sheet before = sheet;
  // The rectangle's edges lie far outside the sheet, so its outline and the other two calls touch
  // no pixel of it.
  outlineRect(sheet.canvas(), {small, small, big, big}, 8, kInk);  // its edges lie far outside
  fillRect(sheet.canvas(), {big - 5, 0, big, 10}, kInk);
  blendRect(sheet.canvas(), {small, small, small + 3, big}, kInk, 128);
  EXPECT_EQ(sheet.bgra, before.bgra);
  // A one-row rectangle spanning all of x: its top edge row 2 must be ink across the full sheet
  // width.
  outlineRect(sheet.canvas(), {small, 2, big, 3}, 8, kInk);
  for (int x = 0; x < 20; ++x) EXPECT_EQ(sheet.at(x, 2), kInk);
  // The expected rectangle shows each value clamped to plus or minus 1 << 29, NaN taken as the
  // lower limit, and 5.5 becoming 6.
  EXPECT_EQ(enclosing(-1e300, 1e300, NAN, 5.5), (PixelRect{-(1 << 29), 1 << 29, -(1 << 29), 6}));
}

}  // namespace
}  // namespace quorvel::markup
