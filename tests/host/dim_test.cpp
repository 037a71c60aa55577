#include "capture/dim.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace quorvel {
namespace {

// The byte values where the arithmetic turns: the ends, the middle, and the last values before them.
constexpr uint8_t kTurning[] = {0, 1, 127, 128, 254, 255};

TEST(Dim, ColourBytesBecomeSixTenthsRounded) {
  struct Row {
    int in, out;
  } rows[] = {{0, 0}, {1, 1}, {2, 1}, {127, 76}, {128, 77}, {254, 152}, {255, 153}};
  for (const Row& r : rows) EXPECT_EQ(dim::dimmed(uint8_t(r.in)), r.out) << r.in;
  for (int c = 0; c < 256; ++c) EXPECT_EQ(dim::dimmed(uint8_t(c)), (c * 19660 + 16384) >> 15) << c;
}

// Pixels with every byte drawn from the turning values, or any byte at all.
std::vector<uint8_t> somePixels(std::mt19937& random, std::size_t pixels, bool turningOnly) {
  std::vector<uint8_t> bytes(pixels * 4);
  for (auto& b : bytes) b = turningOnly ? kTurning[random() % 6] : uint8_t(random());
  return bytes;
}

TEST(Dim, FastKernelComputesWhatThePlainOneDefines) {
  std::mt19937 random(11);
  // Every value in every byte of a pixel, in every lane of a vector.
  std::vector<uint8_t> all(256 * 4 * 4);
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = uint8_t(i / 4 + i % 4 * 64);
  std::vector<uint8_t> fast(all.size()), plain(all.size());
  dim::dimPixels(all.data(), fast.data(), all.size() / 4);
  dim::plain::dimPixels(all.data(), plain.data(), all.size() / 4);
  ASSERT_EQ(fast, plain);
  for (std::size_t i = 0; i < all.size(); ++i)
    ASSERT_EQ(plain[i], i % 4 == 3 ? all[i] : dim::dimmed(all[i])) << "byte " << i << " of " << int(all[i]);

  // Every tail length of the vector loops, at every byte offset, with the bytes after the end
  // left alone; and in place.
  for (std::size_t pixels = 0; pixels <= 40; ++pixels)
    for (std::size_t offset = 0; offset < 4; ++offset)
      for (bool turning : {true, false}) {
        SCOPED_TRACE(std::to_string(pixels) + " pixels at offset " + std::to_string(offset));
        const std::vector<uint8_t> in = somePixels(random, pixels + 8, turning);
        std::vector<uint8_t> a(in.size() + 4, 0xA5), b(in.size() + 4, 0xA5);
        dim::dimPixels(in.data() + offset, a.data() + offset, pixels);
        dim::plain::dimPixels(in.data() + offset, b.data() + offset, pixels);
        ASSERT_EQ(a, b);
        for (std::size_t i = offset + pixels * 4; i < a.size(); ++i) ASSERT_EQ(a[i], 0xA5) << "past the end";
        std::vector<uint8_t> inPlace = in;
        dim::dimPixels(inPlace.data() + offset, inPlace.data() + offset, pixels);
        ASSERT_TRUE(std::equal(inPlace.begin() + long(offset), inPlace.begin() + long(offset + pixels * 4),
                               b.begin() + long(offset)));
      }
}

struct Picture {
  int width, height, stride;
  std::vector<uint8_t> bytes;
  Picture(int w, int h, uint8_t fill = 0)
      : width(w), height(h), stride(w * 4 + 12), bytes(std::size_t(stride) * h, fill) {}
  ImageView view() const { return {bytes.data(), width, height, stride}; }
  WritableImageView writable() { return {bytes.data(), width, height, stride}; }
  const uint8_t* at(int x, int y) const { return bytes.data() + std::size_t(y) * stride + x * 4; }
};

Picture randomPicture(std::mt19937& random, int w, int h) {
  Picture p(w, h);
  for (auto& b : p.bytes) b = uint8_t(random());
  return p;
}

// The first pixel of `display` (inside `region`) that is not the frozen one, dimmed outside the
// selection; empty when there is none.
std::string firstWrongPixel(const Picture& frozen, const Picture& display, const PixelRect& selection,
                            const PixelRect& region) {
  for (int y = region.top; y < region.bottom; ++y)
    for (int x = region.left; x < region.right; ++x) {
      const uint8_t* f = frozen.at(x, y);
      const uint8_t* d = display.at(x, y);
      const bool inside = selection.contains(x, y);
      for (int k = 0; k < 4; ++k)
        if (d[k] != (inside || k == 3 ? f[k] : dim::dimmed(f[k])))
          return "(" + std::to_string(x) + ", " + std::to_string(y) + ") byte " + std::to_string(k);
    }
  return "";
}

TEST(Dim, RenderDimsOutsideTheSelectionAndOnlyInTheRegion) {
  std::mt19937 random(3);
  const Picture frozen = randomPicture(random, 37, 23);
  struct Row {
    const char* name;
    PixelRect selection, region;
  } rows[] = {
      {"nothing selected", {}, {0, 0, 37, 23}},
      {"a selection inside", {5, 4, 20, 15}, {0, 0, 37, 23}},
      {"a selection over the edges", {-5, -5, 50, 9}, {0, 0, 37, 23}},
      {"an empty selection with a place", {10, 10, 10, 20}, {0, 0, 37, 23}},
      {"a region across the selection", {5, 4, 20, 15}, {12, 0, 30, 10}},
      {"a region partly outside the picture", {5, 4, 20, 15}, {30, 20, 60, 60}},
  };
  for (const Row& r : rows) {
    Picture display(37, 23, 0x5A);
    dim::render(frozen.view(), display.writable(), r.selection, r.region);
    const PixelRect inside = intersection(r.region, {0, 0, 37, 23});
    EXPECT_EQ(firstWrongPixel(frozen, display, r.selection, inside), "") << r.name;
    for (int y = 0; y < 23; ++y)
      for (int x = 0; x < 37 * 4; ++x)
        if (!inside.contains(x / 4, y)) {
          ASSERT_EQ(display.bytes[std::size_t(y) * display.stride + x], 0x5A) << r.name;
        }
    for (int y = 0; y < 23; ++y)  // nor the padding after the rows
      for (int x = 37 * 4; x < display.stride; ++x)
        ASSERT_EQ(display.bytes[std::size_t(y) * display.stride + x], 0x5A);
  }
}

}  // namespace
}  // namespace quorvel
