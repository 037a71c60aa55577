/*
 * Checks encodeGif by decoding every file it writes with the strict reader in gif_decode.h and
 * comparing pixels, palette size, code widths and table restarts, both for four-byte-per-pixel
 * ImageViews and for packed IndexedViews. makeImage builds each input from a colour function and
 * fills the fourth byte and any row padding with noise, which the encoder must ignore; noiseImage
 * and gradientImage build few-colour and many-colour pictures on top of it. Results the encoder
 * should reproduce exactly go through expectExact, and dithered results are checked with psnr and
 * a block-average error. decodeOrFail turns a reader exception into a recorded failure. A last
 * test compares the pixels against ImageMagick's convert when it is installed.
 */
#include "encoders/gif_writer.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>

#include "support/error.h"
#include "tests/host/gif_decode.h"

namespace quorvel {
namespace {

using gif_check::DecodedGif;
using gif_check::decodeGif;

// ---------------------------------------------------------------------------------------------
// Test images

struct Image {
  // stride is the byte distance between rows and may exceed width * 4 by the padding; bytes holds
  // stride * height bytes.
  int width = 0, height = 0, stride = 0;
  std::vector<uint8_t> bytes;
  // The view points into bytes, so it stays valid only while this Image lives and is not resized.
  ImageView view() const { return {bytes.data(), width, height, stride}; }
  // Pixels are stored blue, green, red, then an unused byte, so bytes 0x10 0x20 0x30 read back as
  // 0x302010.
  uint32_t rgb(int x, int y) const {
    const uint8_t* p = &bytes[std::size_t(y) * stride + 4 * x];
    return uint32_t(p[2]) << 16 | p[1] << 8 | p[0];
  }
};

// Pixels from colour(x, y) = 0xRRGGBB; the fourth byte and any row padding get noise, which the
// encoder has to ignore.
Image makeImage(int width, int height, const std::function<uint32_t(int, int)>& colour, int padding = 0) {
  // The stride is width * 4 plus padding; for example width 61 with padding 12 gives 256 bytes per
  // row.
  Image im{width, height, width * 4 + padding, {}};
  im.bytes.resize(std::size_t(im.stride) * height);
  // Seeded from the size alone, so the same width and height always get the same filler bytes on
  // every run.
  std::mt19937 noise(width * 7919 + height);
  // Every byte gets noise first; the loop below overwrites only the three colour bytes of each
  // pixel, so the fourth byte and the padding stay random.
  for (auto& b : im.bytes) b = uint8_t(noise());
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* p = &im.bytes[std::size_t(y) * im.stride + 4 * x];
      const uint32_t c = colour(x, y);
      // The colour's low byte (blue) goes to p[0], matching the order that rgb reads back.
      p[0] = uint8_t(c), p[1] = uint8_t(c >> 8), p[2] = uint8_t(c >> 16);
    }
  return im;
}

// Random pixels drawn from `count` random colours.
Image noiseImage(int width, int height, int count, unsigned seed = 1) {
  // One generator picks the colours and then every pixel, so the seed fixes the whole image; count
  // must be at least 1 for the modulo below.
  std::mt19937 rng(seed);
  std::vector<uint32_t> colours(count);
  // Colours may repeat by chance, so the image can hold fewer than count distinct colours.
  for (auto& c : colours) c = rng() & 0xFFFFFF;
  // The lambda ignores x and y and draws the next colour in the order makeImage visits the pixels,
  // row by row.
  return makeImage(width, height, [&](int, int) { return colours[rng() % count]; });
}

// A smooth, photo-like picture with far more than 256 colours.
Image gradientImage(int width, int height) {
  // Each channel varies smoothly across the picture, so the image holds far more than 256 distinct
  // colours; at (0, 0) it is red 40, green 60, blue 128, that is 0x283C80.
  return makeImage(width, height, [&](int x, int y) {
    const double u = double(x) / width, v = double(y) / height;
    const int r = int(40 + 160 * u), g = int(60 + 120 * v), b = int(128 + 50 * std::sin(3 * u + 4 * v));
    return uint32_t(r << 16 | g << 8 | b);
  });
}

// Mean squared error over all three channels, turned into decibels; an mse of 65.025 gives 10 *
// log10(65025 / 65.025) = 30 dB, the bound the dithering test uses. Identical pictures give
// infinity.
double psnr(const Image& original, const DecodedGif& gif) {
  double sum = 0;
  for (int y = 0; y < original.height; ++y)
    for (int x = 0; x < original.width; ++x) {
      // The decoded indices run row by row with the original's width, so both pictures must have
      // the same size.
      const uint32_t a = original.rgb(x, y), b = gif.rgb(std::size_t(y) * original.width + x);
      for (int s = 0; s < 24; s += 8) {
        const double d = double(a >> s & 0xFF) - double(b >> s & 0xFF);
        sum += d * d;
      }
    }
  const double mse = sum / (3.0 * original.width * original.height);
  return mse == 0 ? INFINITY : 10 * std::log10(255.0 * 255.0 / mse);
}

// A failing ASSERT returns from this helper only, so the first mismatching pixel stops the
// comparison instead of reporting every later pixel as well.
void expectExact(const Image& im, const DecodedGif& gif, const std::string& what) {
  ASSERT_EQ(gif.width, im.width) << what;
  ASSERT_EQ(gif.height, im.height) << what;
  for (int y = 0; y < im.height; ++y)
    for (int x = 0; x < im.width; ++x) {
      ASSERT_EQ(gif.rgb(std::size_t(y) * im.width + x), im.rgb(x, y)) << what << " at " << x << "," << y;
    }
}

// On a reader exception it records a non-fatal failure and returns an empty DecodedGif of size 0 x
// 0, so the caller's size assertions report the problem.
DecodedGif decodeOrFail(const std::vector<uint8_t>& file, const std::string& what) {
  try {
    return decodeGif(file);
  } catch (const std::exception& e) {
    ADD_FAILURE() << what << ": " << e.what();
    return {};
  }
}

// ---------------------------------------------------------------------------------------------

TEST(GifWriter, FewColoursRoundTripExactlyAtEverySize) {
  // The sizes include single pixels, single rows and single columns, as well as sizes that are not
  // multiples of anything.
  const struct {
    int width, height;
  } sizes[] = {{1, 1}, {2, 1}, {1, 2}, {7, 3}, {3, 7}, {333, 77}, {1000, 1}, {1, 1000}};
  for (const auto& s : sizes)
    for (int colours : {1, 2, 3, 17, 255, 256}) {
      const std::string what = std::to_string(s.width) + "x" + std::to_string(s.height) + " with " +
                               std::to_string(colours) + " colours";
      // Seeding with width + colours gives each case a different image.
      const Image im = noiseImage(s.width, s.height, colours, s.width + colours);
      const DecodedGif gif = decodeOrFail(encodeGif(im.view()), what);
      expectExact(im, gif, what);
      // The table is no larger than the colours need (a power of two, at least 2).
      EXPECT_LE(gif.palette.size(), std::max<std::size_t>(2, std::bit_ceil(std::size_t(colours)))) << what;
    }
}

// Random pixels barely compress, so the string table fills up to 4096 entries and has to be
// cleared and restarted several times.
TEST(GifWriter, CodesWidenToTwelveBitsAndTheTableRestarts) {
  // Noise hardly compresses, so the table fills again and again.
  for (int colours : {2, 256}) {
    // The 2-colour image is made wider so that its smaller codes still fill the table several
    // times.
    const Image im = noiseImage(colours == 2 ? 800 : 300, 200, colours, 7);
    // The second argument is the thread count, as the other tests label it; one thread here writes
    // a single band.
    const DecodedGif gif = decodeOrFail(encodeGif(im.view(), 1), std::to_string(colours) + " colours");
    expectExact(im, gif, std::to_string(colours) + " colours");
    // A GIF's minimum code size is at least 2 even for a two-colour palette, and is 8 for 256
    // colours.
    EXPECT_EQ(gif.minCodeSize, colours == 2 ? 2 : 8);
    EXPECT_EQ(gif.widestCode, 12);
    // At least three clear codes after the first means the table was filled and restarted at least
    // three times.
    EXPECT_GE(gif.clearsInside, 3);
  }
}

TEST(GifWriter, EveryStreamLengthAndEveryBandJoinDecodes) {
  // The code after the last one (end or clear) is where the width is easiest to get wrong; each
  // length ends the table at a different point. Bands are joined mid-byte at every offset too.
  for (int length = 1; length <= 400; ++length) {
    // Rows of 1 to 400 pixels each end the code stream at a different table size and bit offset.
    const Image row = noiseImage(length, 1, 3, length);
    expectExact(row, decodeOrFail(encodeGif(row.view()), "row of " + std::to_string(length)),
                "row of " + std::to_string(length));
  }
  for (int width = 1; width <= 120; ++width)
    for (int threads : {2, 3}) {
      // Odd widths use 5 colours and even widths use 256, so bands are joined at both small and
      // full code sizes.
      const Image im = noiseImage(width, 6, width % 2 ? 5 : 256, width);
      const std::string what = std::to_string(width) + "x6 on " + std::to_string(threads) + " threads";
      expectExact(im, decodeOrFail(encodeGif(im.view(), threads), what), what);
    }
}

// The 480 x 360 gradient has too many colours for a palette, so the encoder must build 256 entries
// and diffuse the error.
TEST(GifWriter, ManyColoursAreDitheredOntoAPaletteOfTheirOwn) {
  const Image im = gradientImage(480, 360);
  for (int threads : {1, 2, 3}) {
    const std::string what = std::to_string(threads) + " threads";
    const DecodedGif gif = decodeOrFail(encodeGif(im.view(), threads), what);
    // Asserted first, so that a wrong pixel count does not let psnr and gif.rgb read past the
    // decoded indices.
    ASSERT_EQ(gif.indices.size(), std::size_t(480 * 360)) << what;
    EXPECT_EQ(gif.palette.size(), 256u) << what;
    EXPECT_GE(psnr(im, gif), 30.0) << what;
    // Error diffusion keeps the average colour of small blocks; mapping each pixel to its nearest
    // colour alone leaves whole bands of them off (about 1.5 levels on average here).
    double offBy = 0;
    int blocks = 0;
    // The picture splits into 60 x 45 blocks of 8 x 8 pixels, with three channels each, which
    // gives 8100 samples in blocks.
    for (int by = 0; by < 360; by += 8)
      for (int bx = 0; bx < 480; bx += 8)
        for (int s = 0; s < 24; s += 8, ++blocks) {
          double diff = 0;
          for (int y = by; y < by + 8; ++y)
            for (int x = bx; x < bx + 8; ++x)
              diff +=
                  double(gif.rgb(std::size_t(y) * 480 + x) >> s & 0xFF) - double(im.rgb(x, y) >> s & 0xFF);
          // The signed sum divided by 64 is the block's mean error in one channel; its absolute
          // value must average below 0.8 levels.
          offBy += std::abs(diff / 64);
        }
    EXPECT_LT(offBy / blocks, 0.8) << what;
  }
}

TEST(GifWriter, OneColourMoreThanAPaletteHoldsStaysClose) {
  // 257 colours in large flat patches: the palette keeps 256, the patches stay near their colour.
  std::mt19937 rng(3);
  // rng() & 0xFFFFFF draws random colours, which might rarely repeat.
  std::vector<uint32_t> colours(257);
  for (auto& c : colours) c = rng() & 0xFFFFFF;
  // Each colour fills a stripe four pixels wide and 40 high, so the picture is 1028 x 40.
  const Image im = makeImage(257 * 4, 40, [&](int x, int) { return colours[x / 4]; });
  const DecodedGif gif = decodeOrFail(encodeGif(im.view()), "257 colours");
  EXPECT_EQ(gif.palette.size(), 256u);
  EXPECT_GE(psnr(im, gif), 35.0);
}

// 512 flat patches of colours one or two levels apart, more than a palette holds: neighbours share
// an entry, a level or two off each. So small an error is not handed on, so each patch comes out in
// one colour, not a speckle of its entry and its neighbours'.
TEST(GifWriter, PatchesNearAPaletteColourStayOneColour) {
  // Patch p has red level p / 2, green 255 minus that level, and blue one level higher for odd p;
  // patch 5 gives 0x02FD03. Pairs of patches differ by one blue level, and neighbouring pairs by
  // one red and one green level.
  const auto colour = [](int patch) {
    const uint32_t level = uint32_t(patch / 2), blue = std::min(255u, level + uint32_t(patch % 2));
    return level << 16 | (255 - level) << 8 | blue;
  };
  // There are 32 patches across and 16 down, each 16 x 16 pixels, numbered row by row.
  const Image im = makeImage(32 * 16, 16 * 16, [&](int x, int y) { return colour(y / 16 * 32 + x / 16); });
  // One thread, so the whole picture is written as a single band.
  const DecodedGif gif = decodeOrFail(encodeGif(im.view(), 1), "512 patches");
  ASSERT_EQ(gif.indices.size(), std::size_t(im.width) * im.height);
  int speckled = 0;
  for (int patch = 0; patch < 512; ++patch) {
    // The top-left corner of each patch is the reference index for all its other pixels.
    const int x0 = patch % 32 * 16, y0 = patch / 32 * 16;
    bool one = true;
    for (int y = y0; y < y0 + 16; ++y)
      for (int x = x0; x < x0 + 16; ++x)
        one =
            one && gif.indices[std::size_t(y) * im.width + x] == gif.indices[std::size_t(y0) * im.width + x0];
    // A patch counts as speckled if any of its pixels has a different index from its corner.
    speckled += !one;
  }
  EXPECT_EQ(speckled, 0);
  EXPECT_GE(psnr(im, gif), 45.0);
}

TEST(GifWriter, AlphaAndRowPaddingDoNotMatter) {
  // One image with 40 noise colours and one gradient cover both the exact path and the dithered
  // path.
  for (const Image& im : {noiseImage(61, 23, 40, 5), gradientImage(61, 23)}) {
    const Image padded = makeImage(
        im.width, im.height, [&](int x, int y) { return im.rgb(x, y); }, 12);
    Image opaque = padded;
    for (int y = 0; y < im.height; ++y)
      for (int x = 0; x < im.width; ++x) opaque.bytes[std::size_t(y) * opaque.stride + 4 * x + 3] = 255;
    // The files must match byte for byte, so neither the padding nor the fourth byte may affect
    // the output.
    EXPECT_EQ(encodeGif(padded.view(), 1), encodeGif(im.view(), 1));
    EXPECT_EQ(encodeGif(opaque.view(), 1), encodeGif(im.view(), 1));
  }
}

TEST(GifWriter, RejectsImagesAGifCannotHold) {
  // The buffer is large enough for the 65536-wide row, so that case is rejected for its size and
  // not for a missing buffer.
  std::vector<uint8_t> pixels(65536 * 4);
  const struct {
    const uint8_t* bits;
    int width, height, stride;
  } bad[] = {{pixels.data(), 0, 0, 0},
             {pixels.data(), 0, 5, 0},
             {pixels.data(), 5, 0, 20},
             {nullptr, 5, 5, 20},
             {pixels.data(), 65536, 1, 65536 * 4},
             {pixels.data(), 1, 65536, 4},
             {pixels.data(), 5, 2, 16}};
  // The cases are: zero or negative-free empty sizes, no pixels, a width or height of 65536 (one
  // over what a GIF side holds), and a stride of 16 bytes for five 4-byte pixels.
  for (const auto& b : bad) {
    EXPECT_THROW(encodeGif(ImageView{b.bits, b.width, b.height, b.stride}), Error)
        << b.width << "x" << b.height << " stride " << b.stride;
  }
  // 65535 is the largest side a GIF can hold, and it must still encode and decode.
  const Image widest = noiseImage(65535, 1, 2);
  EXPECT_EQ(decodeOrFail(encodeGif(widest.view()), "65535 wide").width, 65535);
}

// ---------------------------------------------------------------------------------------------
// Palette bitmaps

struct PackedImage {
  // bits holds the packed rows, stride bytes each.
  std::vector<uint8_t> bits;
  std::vector<uint8_t> indices;  // what the rows hold, one per pixel
  int stride = 0;
};

// Rows packed from the most significant bit, padded to 32 bits with set bits that must be ignored.
PackedImage packIndices(int width, int height, int bpp, int maxIndex, unsigned seed) {
  std::mt19937 rng(seed);
  PackedImage p;
  // Rows are rounded up to whole 32-bit words: 13 pixels at 1 bit take 4 bytes, and 300 pixels at
  // 4 bits (1200 bits) take 152 bytes.
  p.stride = (width * bpp + 31) / 32 * 4;
  // Filling with 0xFF leaves every unused bit set, so the encoder must ignore the padding.
  p.bits.assign(std::size_t(p.stride) * height, 0xFF);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = &p.bits[std::size_t(y) * p.stride];
    for (int x = 0; x < width; ++x) {
      // Indices run from 0 to maxIndex inclusive, which may exceed the palette size.
      const int v = int(rng() % (maxIndex + 1));
      p.indices.push_back(uint8_t(v));
      // The first pixel takes the byte's most significant bits: at 1 bit, x = 0 gives shift 7; at
      // 4 bits, x = 1 gives shift 0, the low nibble.
      const int bit = x * bpp, shift = 8 - bpp - bit % 8;
      // The mask clears the pixel's field in the 0xFF fill before the value is ORed in.
      row[bit / 8] = uint8_t((row[bit / 8] & ~(((1 << bpp) - 1) << shift)) | v << shift);
    }
  }
  return p;
}

TEST(GifWriter, PaletteBitmapsKeepTheirPaletteAndIndices) {
  // The last case has 3 palette entries but indices up to 7, and 8 bits with a 1-entry palette
  // covers the smallest table.
  const struct {
    int bpp, width, height, paletteSize, maxIndex;
  } cases[] = {
      {1, 13, 3, 2, 1},  {1, 1, 1, 2, 1}, {4, 7, 5, 16, 15}, {4, 300, 20, 16, 15}, {8, 9, 4, 256, 255},
      {8, 50, 50, 5, 4}, {8, 1, 1, 1, 0}, {4, 6, 2, 3, 7},  // indices past the bitmap's palette show black
  };
  for (const auto& c : cases) {
    const std::string what = std::to_string(c.bpp) + "-bit " + std::to_string(c.width) + "x" +
                             std::to_string(c.height) + ", palette of " + std::to_string(c.paletteSize);
    const PackedImage packed = packIndices(c.width, c.height, c.bpp, c.maxIndex, c.width);
    std::vector<uint32_t> palette(c.paletteSize);
    std::mt19937 rng(c.bpp);
    for (auto& e : palette) e = rng() & 0xFFFFFF;
    const IndexedView view{packed.bits.data(), c.width,      c.height, packed.stride, c.bpp,
                           palette.data(),     c.paletteSize};
    const DecodedGif gif = decodeOrFail(encodeGif(view), what);
    // The indices must come through unchanged: the packed indices are not remapped or dithered.
    ASSERT_EQ(gif.indices, packed.indices) << what;
    // Only the entries that pixels use are checked, so the written table may be larger than the
    // bitmap's palette.
    for (int i = 0; i <= c.maxIndex; ++i) {
      EXPECT_EQ(gif.palette[i], i < c.paletteSize ? palette[i] : 0u) << what << ", entry " << i;
    }
  }
}

TEST(GifWriter, RejectsPaletteBitmapsItCannotRead) {
  const std::vector<uint8_t> bits(64, 0);
  const std::vector<uint32_t> palette(257, 0x123456);
  // A 4 x 4 bitmap at 8 bits per pixel, 4 bytes per row; the vector holds 257 colours so that a
  // palette size of 257 still points at real entries.
  const IndexedView good{bits.data(), 4, 4, 4, 8, palette.data(), 256};
  EXPECT_NO_THROW(encodeGif(good));
  // with copies the good view and changes one field, so each check below breaks exactly one rule.
  auto with = [&](auto change) {
    IndexedView v = good;
    change(v);
    return v;
  };
  EXPECT_THROW(encodeGif(with([](IndexedView& v) { v.bitsPerPixel = 2; })), Error);
  EXPECT_THROW(encodeGif(with([](IndexedView& v) { v.bitsPerPixel = 16; })), Error);
  EXPECT_THROW(encodeGif(with([](IndexedView& v) { v.paletteSize = 0; })), Error);
  EXPECT_THROW(encodeGif(with([](IndexedView& v) { v.paletteSize = 257; })), Error);
  EXPECT_THROW(encodeGif(with([](IndexedView& v) { v.palette = nullptr; })), Error);
  EXPECT_THROW(encodeGif(with([](IndexedView& v) { v.width = 0; })), Error);
  // A stride of 3 bytes is shorter than one row of four 8-bit pixels.
  EXPECT_THROW(encodeGif(with([](IndexedView& v) { v.stride = 3; })), Error);
}

// ---------------------------------------------------------------------------------------------
// A second, independent reader: ImageMagick, when it is installed.

TEST(GifWriter, ImageMagickReadsTheSamePixels) {
  // command -v runs through the POSIX shell and exits nonzero when convert is not on the PATH.
  if (std::system("command -v convert >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "ImageMagick's convert is not installed";
  }
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("qv_gif_test_" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(dir);
  // The three inputs exercise the dithered path, a 2-colour image and a 256-colour image, all
  // written in two bands.
  for (const Image& im : {gradientImage(203, 101), noiseImage(150, 90, 2, 9), noiseImage(97, 300, 256, 4)}) {
    const std::vector<uint8_t> file = encodeGif(im.view(), 2);
    const DecodedGif ours = decodeOrFail(file, "our reader");
    std::ofstream(dir / "in.gif", std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    const std::string command =
        "convert '" + (dir / "in.gif").string() + "' -depth 8 'rgb:" + (dir / "out.rgb").string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(dir / "out.rgb", std::ios::binary);
    const std::vector<uint8_t> rgb{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_EQ(rgb.size(), std::size_t(im.width) * im.height * 3);
    for (std::size_t i = 0; i < ours.indices.size(); ++i) {
      // Each pixel must equal our reader's palette lookup for the same index.
      ASSERT_EQ(uint32_t(rgb[3 * i]) << 16 | rgb[3 * i + 1] << 8 | rgb[3 * i + 2], ours.rgb(i))
          << "pixel " << i;
    }
  }
  // Reached only when every image passed, because a failing ASSERT above returns from the test
  // first.
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace quorvel
