/*
 * Tests the print sizing rules on fixed rows. printScale gives the whole number of printer dots
 * per screen pixel. printSize uses such whole blocks on each axis while the result fits the
 * printable area, and otherwise fits the capture to the area with its proportions on paper kept.
 * An unknown resolution falls back to one dot per pixel, and an unknown area limits nothing.
 */
#include "output/print_scale.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

// The scale is the integer quotient of printer over screen resolution, so 600 / 96 = 6.25 becomes
// 6. A zero or negative resolution on either side gives 0 instead of dividing, and so does a
// printer coarser than the screen.
TEST(PrintScale, WholeDotsPerScreenPixel) {
  struct Row {
    int printerDpi, screenDpi, scale;
  } rows[] = {
      {600, 96, 6},   // 6.25: the remainder is dropped
      {600, 144, 4},  // 4.17
      {600, 120, 5},  // exact
      {300, 96, 3},   // 3.125
      {96, 96, 1},    // same resolution
      {72, 96, 0},    // a printer coarser than the screen (printSize then fits it to the page)
      {600, 0, 0},    // unknown resolutions never divide by zero
      {0, 96, 0},     // unknown printer resolution
      {-300, 96, 0},  // nonsense from a driver
  };
  for (const Row& r : rows) {
    EXPECT_EQ(printScale(r.printerDpi, r.screenDpi), r.scale) << r.printerDpi << " / " << r.screenDpi;
  }
}

// Worked case: 817 pixels in blocks of 6 make 4902 dots, past the 4896-dot width, so the size is
// fitted: 4896 across and 100 × 4896 / 817 ≈ 599.3, kept as 599 dots down. In these rows shrunk is
// set exactly where a side ends with fewer dots than it has pixels, the empty capture aside.
TEST(PrintSize, WholeScaleWhileItFitsTheSizeOnScreenOtherwise) {
  // Printable areas as printers report them: Letter with 1/6-inch margins at 600, 300 and 72 dpi.
  struct Row {
    const char* what;
    int width, height, screenDpi, dpiX, dpiY, areaWidth, areaHeight;
    PrintSize size;
  } rows[] = {
      {"small capture: 6 x 6 blocks (6.25 dropped to 6)",
       300,
       200,
       96,
       600,
       600,
       4900,
       6400,
       {1800, 1200, false}},
      {"at 144 pixels per inch the blocks are 4 x 4",
       300,
       200,
       144,
       600,
       600,
       4900,
       6400,
       {1200, 800, false}},
      {"exactly the printable area still takes whole blocks",
       490,
       640,
       96,
       600,
       600,
       4900,
       6400,
       {2940, 3840, false}},
      {"blocks of 6 exactly as wide as the area", 816, 100, 96, 600, 600, 4896, 6400, {4896, 600, false}},
      {"one pixel wider than that: fitted to the width",
       817,
       100,
       96,
       600,
       600,
       4896,
       6400,
       {4896, 599, false}},
      {"full screen at 600 dpi: fills the width, proportions kept",
       1920,
       1080,
       96,
       600,
       600,
       4900,
       6400,
       {4900, 2756, false}},
      {"full screen at 300 dpi: 3 x 3 blocks would be 3840 wide",
       1280,
       1024,
       96,
       300,
       300,
       2450,
       3200,
       {2450, 1960, false}},
      {"a tall capture fills the height", 400, 4000, 96, 300, 300, 2450, 3200, {320, 3200, true}},
      {"a printer coarser than the screen: the largest size that fits",
       300,
       200,
       96,
       72,
       72,
       588,
       768,
       {588, 392, false}},
      {"coarser and too large: fitted", 1280, 1024, 96, 72, 72, 588, 768, {588, 470, true}},
      {"fine across, coarse down: 6 x 0 is not a scale",
       300,
       200,
       96,
       600,
       72,
       4900,
       768,
       {4900, 392, false}},
      {"different whole scales keep their blocks", 300, 200, 96, 600, 300, 4900, 3200, {1800, 600, false}},
      {"different resolutions fitted keep the proportions on paper",
       2000,
       1000,
       100,
       600,
       300,
       4800,
       6000,
       {4800, 1200, false}},
      {"one pixel on a coarse printer fills the width", 1, 1, 96, 72, 72, 588, 768, {588, 588, false}},
      {"a thin line stays at least one dot thick", 20000, 1, 96, 300, 300, 2450, 3200, {2450, 1, true}},
      {"an unknown screen resolution: one dot per pixel",
       300,
       200,
       0,
       600,
       600,
       4900,
       6400,
       {300, 200, false}},
      {"an unknown printer resolution: one dot per pixel",
       300,
       200,
       96,
       0,
       -1,
       4900,
       6400,
       {300, 200, false}},
      {"an unknown printable area limits nothing", 1920, 1080, 96, 600, 600, 0, 0, {11520, 6480, false}},
      {"no pixels, nothing drawn", 0, 200, 96, 600, 600, 4900, 6400, {0, 0, false}},
  };
  for (const Row& r : rows) {
    const PrintSize got =
        printSize(r.width, r.height, r.screenDpi, r.dpiX, r.dpiY, r.areaWidth, r.areaHeight);
    // PrintSize is compared with == and its fields are printed one by one, so a failure shows the
    // whole result next to the row's description.
    EXPECT_TRUE(got == r.size) << r.what << ": " << got.width << " x " << got.height
                               << (got.shrunk ? " shrunk" : "");
  }
}

}  // namespace
}  // namespace quorvel
