/*
 * Checks ocrPictureSize, which enlarges an area three times unless that would pass the engine's
 * side limit; in that case the longer side becomes the limit and the other side is scaled by the
 * same ratio and rounded. The first test traces chosen cases, and the second sweeps many sizes and
 * limits for the bounds and shape every result must keep.
 */
#include "ocr/ocr_picture_size.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>

namespace quorvel {
namespace {

// For 1920x1080 at 2600, three times gives 5760, so the width becomes 2600 and the height 1080 *
// 2600 / 1920 = 1462.5, rounded to 1463. Three times INT_MAX / 2 overflows an int, so that width
// stops at INT_MAX and the height becomes 6.
TEST(OcrPictureSize, EnlargesThreeTimesOnlyWhereItFitsAndNeverPastTheEnginesLimit) {
  struct Row {
    const char* name;
    int width, height;
    std::uint32_t limit;
    OcrPictureSize expected;
  } rows[] = {
      {"a small area: three times", 200, 100, 2600, {600, 300}},
      {"three times reaches the limit exactly", 866, 400, 2598, {2598, 1200}},
      {"one pixel more: the longer side is the limit", 867, 400, 2600, {2600, 1200}},
      {"a full HD screen: less than three times", 1920, 1080, 2600, {2600, 1463}},
      {"a 4K screen, larger than the limit: smaller", 3840, 2160, 2600, {2600, 1463}},
      {"a portrait monitor", 1080, 1920, 2600, {1463, 2600}},
      {"a long thin strip keeps a row", 3000, 1, 2600, {2600, 1}},
      {"a strip scaled down rounds its height", 3000, 20, 2600, {2600, 17}},
      {"a tall thin strip", 4, 5000, 2600, {2, 2600}},
      {"a square at the limit", 2600, 2600, 2600, {2600, 2600}},
      {"a large limit keeps three times", 1280, 1024, 10000, {3840, 3072}},
      {"a tiny limit", 1280, 1024, 10, {10, 8}},
      {"a limit of 0 counts as 1", 50, 40, 0, {1, 1}},
      {"an unlimited engine does not overflow", INT_MAX / 2, 3, UINT32_MAX, {INT_MAX, 6}},
      {"no pixels: unchanged", 0, 10, 2600, {0, 10}},
  };
  for (const Row& r : rows) {
    const OcrPictureSize got = ocrPictureSize(r.width, r.height, r.limit);
    EXPECT_EQ(got, r.expected) << r.name << ": " << got.width << "x" << got.height;
  }
}

TEST(OcrPictureSize, AnySizeStaysWithinTheLimitAndKeepsItsShape) {
  for (const std::uint32_t limit : {1u, 7u, 1000u, 2600u, 10000u})
    for (int width = 1; width < 12000; width = width * 3 / 2 + 1)
      for (int height = 1; height < 12000; height = height * 5 / 3 + 1) {
        const OcrPictureSize s = ocrPictureSize(width, height, limit);
        ASSERT_GE(s.width, 1);
        ASSERT_GE(s.height, 1);
        ASSERT_LE(std::uint32_t(s.width), limit) << width << "x" << height << " at " << limit;
        ASSERT_LE(std::uint32_t(s.height), limit) << width << "x" << height << " at " << limit;
        // Never more than three times, and the shape within the rounding of a pixel.
        ASSERT_LE(s.width, width * 3);
        ASSERT_LE(s.height, height * 3);
        const double scaleX = double(s.width) / width, scaleY = double(s.height) / height;
        const int longer = std::max(width, height), shorter = std::min(width, height);
        // A side held at one pixel can no longer match the ratio; otherwise rounding moves the
        // shorter side by at most half a pixel, hence the tolerance of 0.5 / shorter.
        if (std::min(s.width, s.height) > 1) {
          ASSERT_NEAR(scaleX, scaleY, 0.5 / shorter + 1e-9) << width << "x" << height << " at " << limit;
        }
        // The longer side uses the room there is.
        ASSERT_EQ(std::max(s.width, s.height), std::min<long long>(limit, longer * 3LL));
      }
}

}  // namespace
}  // namespace quorvel
