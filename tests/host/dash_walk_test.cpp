/*
 * Tests dashed ring drawing. nextDash advances a pattern counter kept by the caller and gives five
 * black, then three white. walkRing visits the outer ring of a width by height rectangle, going
 * right along the top, down, left along the bottom and back up to (0,0). It passes each point's
 * coordinates and dash colour to a callback, and ringPoints says how many calls that makes.
 * Because the counter carries from one walk to the next, each redraw shifts the dashes.
 */
#include "capture/dash_walk.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace quorvel {
namespace {

struct Point {
  int x, y;
  bool white;
};

// The pattern is passed by reference, so consecutive walks continue one dash sequence.
std::vector<Point> walk(int width, int height, uint8_t& pattern) {
  std::vector<Point> points;
  walkRing(width, height, pattern, [&](int x, int y, bool white) { points.push_back({x, y, white}); });
  return points;
}

TEST(DashWalk, FiveBlackThenThreeWhiteFromTheFirstPointOn) {
  uint8_t pattern = 0;  // as a new ring starts
  std::string seen;
  for (int i = 0; i < 24; ++i) seen += nextDash(pattern) ? 'W' : 'b';
  EXPECT_EQ(seen, "bbbbbWWWbbbbbWWWbbbbbWWW");
}

TEST(DashWalk, TracesEveryRingPointEdgeByEdgeWithTheFirstCornerTwice) {
  uint8_t pattern = 0;
  // Four points across the top, two down, three back and two up make 11 points, ending on (0,0)
  // again.
  const auto points = walk(4, 3, pattern);  // w = 3, h = 2
  const std::vector<std::pair<int, int>> want = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 1}, {3, 2},
                                                 {2, 2}, {1, 2}, {0, 2}, {0, 1}, {0, 0}};
  ASSERT_EQ(points.size(), want.size());
  ASSERT_EQ(static_cast<int>(points.size()), ringPoints(4, 3));
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(points[i].x, want[i].first) << i;
    EXPECT_EQ(points[i].y, want[i].second) << i;
  }
  EXPECT_FALSE(points[0].white) << "the first point is black";
  // Every point of the outer ring, nothing inside it.
  for (int w : {2, 3, 10}) {
    for (int h : {2, 5, 9}) {
      std::map<std::pair<int, int>, int> visits;
      uint8_t p = 0;
      for (const auto& pt : walk(w, h, p)) ++visits[{pt.x, pt.y}];
      // The distinct points are 2w+2h-4; for example, 3x5 gives 12.
      EXPECT_EQ(static_cast<int>(visits.size()), 2 * w + 2 * h - 4) << w << "x" << h;
      for (const auto& [at, n] : visits) {
        EXPECT_TRUE(at.first == 0 || at.second == 0 || at.first == w - 1 || at.second == h - 1);
        EXPECT_EQ(n, at == std::make_pair(0, 0) ? 2 : 1) << at.first << "," << at.second;
      }
    }
  }
}

TEST(DashWalk, EachRedrawShiftsTheDashesByThePointCountModuloEight) {
  for (const auto& [w, h] : std::vector<std::pair<int, int>>{{2, 2}, {5, 3}, {102, 52}, {1922, 1082}}) {
    uint8_t pattern = 0;
    const auto first = walk(w, h, pattern);
    const auto second = walk(w, h, pattern);
    // For example, 5x3 gives 13 points, so the shift is 5. Each listed size gives an odd count, so
    // the shift is never 0.
    const int shift = ringPoints(w, h) % 8;
    EXPECT_NE(shift, 0);
    // The pattern runs on without a break: the second redraw's point i has the colour the
    // first redraw's point i + shift would have had had it gone on.
    uint8_t ahead = 0;
    std::vector<bool> colours;
    for (int i = 0; i < 2 * ringPoints(w, h); ++i) colours.push_back(nextDash(ahead));
    for (std::size_t i = 0; i < second.size(); ++i) {
      ASSERT_EQ(second[i].white, colours[first.size() + i]) << w << "x" << h << " point " << i;
      ASSERT_EQ(second[i].white, colours[(i + shift) % 8]) << w << "x" << h << " point " << i;
    }
  }
}

}  // namespace
}  // namespace quorvel
