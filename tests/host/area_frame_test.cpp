/*
 * Checks the geometry and drawing rules of the capture-area frame. These cover the ring and header
 * around the interior, the minimum size, the pulse animation and colour darkening, and hit testing
 * of the ring. They also cover which header parts fit, placement on the virtual screen, the
 * default position, size captions and the close glyph. Each test is a table of inputs with
 * expected outputs worked out by hand.
 */
#include "capture/area_frame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/dpi.h"

namespace quorvel {
namespace {

TEST(AreaFrame, OuterSizeAroundTheInteriorAt96And144Dpi) {
  struct Row {
    int dpi;
    AreaSize interior, outer;
  };
  // The outer size is the interior plus 12 in width, and plus 12 and the header in height: 480 x
  // 360 at 96 dpi gives 492 x (360 + 12 + 25) = 397.
  const Row rows[] = {
      {96, {480, 360}, {492, 397}},  // header 25
      {96, {100, 50}, {112, 87}},    {96, {2, 2}, {14, 39}},
      {144, {480, 360}, {492, 410}},  // header 38: 37.5 to even
      {144, {2, 2}, {14, 52}},
  };
  for (const Row& r : rows) {
    // The header height comes from scaling its design height to the dpi; the 144 dpi rows need 38.
    const int header = ui::scaleToDpi(kHeaderDesignHeight, r.dpi);
    EXPECT_EQ(outerFromInterior(r.interior, header), r.outer) << r.dpi << " dpi, " << r.interior.width;
    EXPECT_EQ(interiorFromOuter(r.outer, header), r.interior) << r.dpi << " dpi, " << r.interior.width;
  }
}

TEST(AreaFrame, InteriorOnTheScreenSitsInsideTheRingBelowTheHeader) {
  // The interior starts 6 pixels in from the left and 6 below the header: 100 + 6 = 106 and 200 +
  // 25 + 6 = 231. In the second case, 87 - 38 - 12 = 37 rows remain.
  EXPECT_EQ(interiorRect({100, 200, 492, 397}, 25), (AreaRect{106, 231, 480, 360}));
  EXPECT_EQ(interiorRect({-1500, -20, 112, 87}, 38), (AreaRect{-1494, 24, 100, 37}));
}

TEST(AreaFrame, SmallestFrameHasATwoByTwoInterior) {
  // Outer sizes are raised to at least 14 x (header + 14), the frame around a 2 x 2 interior;
  // larger sizes pass unchanged.
  EXPECT_EQ(limitOuter({0, 0}, 25), (AreaSize{14, 39}));
  EXPECT_EQ(limitOuter({13, 38}, 25), (AreaSize{14, 39}));
  EXPECT_EQ(limitOuter({14, 39}, 25), (AreaSize{14, 39}));
  EXPECT_EQ(limitOuter({15, 200}, 38), (AreaSize{15, 200}));
  EXPECT_EQ(limitOuter({15, 51}, 38), (AreaSize{15, 52}));
}

TEST(AreaFrame, PulseRunsDownAndUpInStepsOfFiveWithAPeriodOf18Ticks) {
  Pulse pulse;
  std::vector<int> seen;
  for (int i = 0; i < 38; ++i) seen.push_back(pulse.tick());
  // The sequence climbs by 5 from 0 to 45 and back down to 5, so 38 ticks span two whole periods
  // and two more values.
  const std::vector<int> period = {0, 5, 10, 15, 20, 25, 30, 35, 40, 45, 40, 35, 30, 25, 20, 15, 10, 5};
  for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], period[i % 18]) << "tick " << i;
}

TEST(AreaFrame, PulseColoursRoundAsMulDiv) {
  struct Row {
    int percent;
    uint32_t color, want;
  };
  // Each channel is reduced by the given percent of its own value, rounded to nearest, with halves
  // rounding up.
  const Row rows[] = {
      {0, 0x0000FF, 0x0000FF},  {5, 0x0000FF, 0x0000F2},   // 255 - 12.75 -> 13
      {10, 0x0000FF, 0x0000E5}, {25, 0x0000FF, 0x0000BF},  // 63.75 -> 64
      {45, 0x0000FF, 0x00008C},                            // darkest: 255 - 115 = 140
      {50, 0x808080, 0x404040}, {15, 0x0A0A0A, 0x080808},  // 1.5 -> 2 on every channel
  };
  for (const Row& r : rows)
    EXPECT_EQ(darkenColor(r.color, r.percent), r.want) << r.percent << "% of " << std::hex << r.color;
}

TEST(AreaFrame, HitTestTableOfTheRing) {
  // Client 112 x 87 with header 25: the ring's columns are 0..5 and 106..111, its rows 25..30
  // (under the header) and 81..86.
  const int cw = 112, ch = 87, h = 25;
  struct Row {
    int x, y;
    HitTest want;
    const char* what;
  };
  // Corners are where a side band meets the top or bottom band: 5,30 lies in both the left and the
  // top bands, so it is top-left.
  const Row rows[] = {
      {0, 25, kHitTopLeft, "top-left corner"},
      {5, 30, kHitTopLeft, "left band is 6 deep, top band 6 deep"},
      {6, 30, kHitTop, "top strip"},
      {50, 25, kHitTop, "top strip, first row"},
      {106, 30, kHitTop, "innermost right column still the middle"},
      {107, 30, kHitTopRight, "top-right"},
      {111, 25, kHitTopRight, "top-right corner"},
      {0, 31, kHitLeft, "left ring"},
      {5, 81, kHitLeft, "left ring down to the innermost bottom row"},
      {106, 50, kHitCaption, "innermost column of the right ring moves"},
      {107, 50, kHitRight, "right band is 5 deep"},
      {111, 81, kHitRight, "right ring at the innermost bottom row"},
      {50, 81, kHitCaption, "innermost row of the bottom ring moves"},
      {50, 82, kHitBottom, "bottom band is 5 deep"},
      {5, 82, kHitBottomLeft, "bottom-left"},
      {0, 86, kHitBottomLeft, "bottom-left corner"},
      {106, 86, kHitBottom, "bottom, innermost column"},
      {107, 82, kHitBottomRight, "bottom-right"},
      {111, 86, kHitBottomRight, "bottom-right corner"},
      {50, 50, kHitCaption, "the interior"},
  };
  for (const Row& r : rows) EXPECT_EQ(frameHitTest(r.x, r.y, cw, ch, h), r.want) << r.what;
}

TEST(AreaFrame, HeaderPartsShowOverTheirWidths) {
  struct Row {
    int width;
    HeaderParts want;
  };
  // A width of 293 or more shows all three parts, 113 to 292 shows the last two, 65 to 112 shows
  // only the last, and 64 or less shows none.
  const Row rows[] = {
      {293, {true, true, true}},   {292, {false, true, true}}, {113, {false, true, true}},
      {112, {false, false, true}}, {65, {false, false, true}}, {64, {false, false, false}},
      {14, {false, false, false}},
  };
  for (const Row& r : rows) EXPECT_EQ(headerPartsFor(r.width), r.want) << r.width;
}

TEST(AreaFrame, StoredRectangleMustLieStrictlyInsideTheVirtualScreen) {
  const AreaRect screen{-1280, 0, 2560, 1024};  // two monitors, the left one at negative x
  struct Row {
    AreaRect r;
    bool inside;
    const char* what;
  };
  // Inside means a gap of at least one pixel on every side: x + width must stay below -1280 + 2560
  // = 1280, so 800 + 480 fails.
  const Row rows[] = {
      {{400, 300, 480, 360}, true, "well inside"},
      {{-1279, 1, 2558, 1022}, true, "one pixel in from every edge"},
      {{-1280, 300, 480, 360}, false, "touching the left edge"},
      {{400, 0, 480, 360}, false, "touching the top edge"},
      {{800, 300, 480, 360}, false, "right edge reaches the screen's right"},
      {{400, 664, 480, 360}, false, "bottom edge reaches the screen's bottom"},
      {{5000, 300, 480, 360}, false, "on a monitor that was removed"},
      {{2147483000, 300, 480000, 360}, false, "huge values do not wrap around"},
  };
  for (const Row& r : rows) EXPECT_EQ(strictlyInside(r.r, screen), r.inside) << r.what;
}

TEST(AreaFrame, DefaultIsCentredOnThePrimaryMonitor) {
  // The 480 x 360 default is centred by halving the leftover space: (1280 - 480) / 2 = 400 and
  // (1024 - 360) / 2 = 332; 767 - 360 = 407 halves to 203.
  EXPECT_EQ(defaultArea(1280, 1024), (AreaRect{400, 332, 480, 360}));
  EXPECT_EQ(defaultArea(1366, 767), (AreaRect{443, 203, 480, 360}));
  EXPECT_EQ(defaultArea(400, 300), (AreaRect{-40, -30, 480, 360})) << "truncated toward zero";
  EXPECT_EQ(defaultArea(479, 359), (AreaRect{0, 0, 480, 360})) << "-0.5 truncates to 0";
}

TEST(AreaFrame, CaptionsOfSizes) {
  EXPECT_EQ(sizeCaption(800, 600), u"800x600");
  EXPECT_EQ(sizeCaption(1024, 768), u"1024x768");
}

TEST(AreaFrame, CloseGlyphSizeForTheDpiAndAWhiteCross) {
  // The glyph is never smaller than 16 pixels: a size of 8 gives 16, and the 20 scaled at 120 dpi
  // also gives 16.
  EXPECT_EQ(closeGlyphSize(ui::scaleToDpi(16, 96)), 16);
  EXPECT_EQ(closeGlyphSize(ui::scaleToDpi(16, 120)), 16);
  EXPECT_EQ(closeGlyphSize(ui::scaleToDpi(16, 144)), 24);
  EXPECT_EQ(closeGlyphSize(ui::scaleToDpi(16, 192)), 32);
  EXPECT_EQ(closeGlyphSize(ui::scaleToDpi(16, 288)), 48);
  EXPECT_EQ(closeGlyphSize(8), 16);
  const auto px = closeGlyphPixels(16);
  ASSERT_EQ(px.size(), 16u * 16 * 4);
  auto alpha = [&](int x, int y) { return px[(y * 16 + x) * 4 + 3]; };
  EXPECT_EQ(alpha(8, 8), 255) << "the centre is covered";
  EXPECT_EQ(alpha(5, 5), 255) << "on the diagonal";
  EXPECT_EQ(alpha(10, 5), 255) << "on the other diagonal";
  EXPECT_EQ(alpha(8, 2), 0) << "between the arms";
  EXPECT_EQ(alpha(0, 0), 0) << "the margin stays clear";
  // Every pixel has colour bytes equal to its alpha, which is white with premultiplied alpha at
  // any coverage.
  for (std::size_t i = 0; i < px.size(); i += 4)
    ASSERT_TRUE(px[i] == px[i + 3] && px[i + 1] == px[i + 3] && px[i + 2] == px[i + 3])
        << "white, premultiplied";
}

}  // namespace
}  // namespace quorvel
