/*
 * Checks ImageView and WritableImageView: clip limits a rectangle to the picture, sub gives a view
 * of a rectangle that shares the parent's rows and stride, and copyPixels copies the overlap of
 * two views. Each rectangle is left, top, right, bottom, with right and bottom exclusive, as the
 * whole-picture row (0, 0, 40, 30) of a 40 x 30 view shows.
 */
#include "support/image_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvel {
namespace {

// Prints a rectangle in left, top, right, bottom order for failure messages.
std::string str(const PixelRect& r) {
  return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) + ", " +
         std::to_string(r.bottom) + ")";
}

TEST(ImageView, ClippingKeepsThePartInsideThePicture) {
  // No pixel pointer is given, so clipping is checked on the view's sizes alone.
  const ImageView view{nullptr, 40, 30, 160};
  struct Row {
    // An empty result is expected to equal a default PixelRect, whether the input missed the
    // picture, had no width, or was turned around.
    PixelRect in, out;
  } rows[] = {
      {{0, 0, 40, 30}, {0, 0, 40, 30}},      // the whole picture
      {{5, 6, 7, 8}, {5, 6, 7, 8}},          // inside
      {{-10, -5, 10, 5}, {0, 0, 10, 5}},     // over the top-left corner
      {{35, 25, 99, 99}, {35, 25, 40, 30}},  // over the bottom-right corner
      {{-5, -5, 100, 100}, {0, 0, 40, 30}},  // around it
      {{40, 0, 50, 30}, {}},                 // beside it, touching
      {{-20, -20, -1, -1}, {}},              // far away
      {{10, 10, 10, 20}, {}},                // no width
      {{20, 10, 10, 20}, {}},                // turned around
  };
  for (const Row& r : rows) {
    EXPECT_EQ(view.clip(r.in), r.out) << str(r.in) << " gave " << str(view.clip(r.in));
    // The writable view must clip exactly as the read-only one does.
    EXPECT_EQ(WritableImageView({nullptr, 40, 30, 160}).clip(r.in), r.out) << str(r.in);
  }
}

TEST(ImageView, SubViewsShowThePixelsOfTheirRectangle) {
  // The stride is 44 bytes, 8 more than the 36 bytes of pixels per row.
  const int w = 9, h = 7, stride = w * 4 + 8;  // rows with padding, as a bitmap may have
  std::vector<uint8_t> pixels(std::size_t(stride) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) pixels[std::size_t(y) * stride + x * 4] = uint8_t(y * 16 + x);
  const WritableImageView whole{pixels.data(), w, h, stride};

  // The rectangle runs to row 9 of a 7-row picture, so it is cut to 4 x 4 and keeps the parent's
  // stride.
  const WritableImageView part = whole.sub({2, 3, 6, 9});  // clipped at the bottom to (2, 3, 6, 7)
  ASSERT_EQ(part.width, 4);
  ASSERT_EQ(part.height, 4);
  EXPECT_EQ(part.stride, stride);
  for (int y = 0; y < part.height; ++y)
    for (int x = 0; x < part.width; ++x) EXPECT_EQ(part.row(y)[x * 4], (y + 3) * 16 + x + 2);
  part.row(1)[0] = 0xEE;  // writes reach the picture
  // Row 1, pixel 0 of the sub-view is picture row 4, pixel 2, that is byte 4 * stride + 8.
  EXPECT_EQ(pixels[std::size_t(4) * stride + 2 * 4], 0xEE);

  // The rectangle is clipped to (0, 0, 2, 2), so row(1)[4] is pixel (1, 1), which holds 17.
  const ImageView readOnly = ImageView(whole).sub({-1, -1, 2, 2});
  ASSERT_EQ(readOnly.width, 2);
  ASSERT_EQ(readOnly.height, 2);
  EXPECT_EQ(readOnly.row(1)[4], 1 * 16 + 1);
  EXPECT_EQ(whole.sub({20, 20, 30, 30}).width, 0) << "nothing of it lies in the picture";
}

TEST(ImageView, CopyingTakesWhatBothHaveRoomFor) {
  // Source bytes are numbered 0 to 79, and the target has 8 spare bytes past its 72, all set to
  // 0xCC.
  std::vector<uint8_t> from(5 * 4 * 4), to(3 * 6 * 4 + 8, 0xCC);
  for (std::size_t i = 0; i < from.size(); ++i) from[i] = uint8_t(i);
  const ImageView source{from.data(), 5, 4, 5 * 4};
  const WritableImageView target{to.data(), 3, 6, 3 * 4};
  // The source rectangle is 4 x 3 and the target 3 x 6, so a 3 x 3 block is copied and target rows
  // 3 to 5 keep 0xCC.
  copyPixels(source.sub({1, 1, 5, 4}), target);  // 4 x 3 into 3 x 6: 3 x 3 copied
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 12; ++x)
      EXPECT_EQ(to[std::size_t(y) * 12 + x], y < 3 ? from[std::size_t(y + 1) * 20 + 4 + x] : 0xCC)
          << "row " << y << ", byte " << x;
  // Bytes from 72 on lie past the target's 3 * 6 * 4 bytes and must be left untouched.
  for (std::size_t i = 72; i < to.size(); ++i) EXPECT_EQ(to[i], 0xCC) << "past the picture";
}

}  // namespace
}  // namespace quorvel
