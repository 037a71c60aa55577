// The GIF writer on pictures of random size, row padding and content, read back with our strict
// reader: a picture of at most 256 colours must come back exactly, any other must be a valid GIF
// of the same size; and palette bitmaps of every depth with palettes of any size.
#include <cstddef>
#include <cstdint>
#include <set>

#include "fuzz/fuzz_support.h"
#include "encoders/gif_writer.h"
#include "support/error.h"
#include "tests/host/gif_decode.h"

using namespace quorvel;

namespace {

uint32_t rgbAt(const fuzz::FuzzPicture& p, int x, int y) {
  const uint8_t* px = p.pixels.data() + static_cast<std::size_t>(y) * p.stride + 4 * x;
  return uint32_t(px[2]) << 16 | uint32_t(px[1]) << 8 | px[0];
}

gif_check::DecodedGif decoded(const std::vector<uint8_t>& file) {
  try {
    return gif_check::decodeGif(file);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "unreadable GIF: %s\n", e.what());
    std::abort();
  }
}

void truecolour(FuzzedDataProvider& data) {
  const int threads = data.ConsumeIntegralInRange(0, 3);
  const fuzz::FuzzPicture p = fuzz::makePicture(data, 700, 400);
  const gif_check::DecodedGif gif = decoded(encodeGif(p.view(), threads));
  FUZZ_CHECK(gif.width == p.width && gif.height == p.height);
  std::set<uint32_t> colours;
  for (int y = 0; y < p.height && colours.size() <= 256; ++y)
    for (int x = 0; x < p.width; ++x) colours.insert(rgbAt(p, x, y));
  if (colours.size() > 256) return;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x)
      FUZZ_CHECK(gif.rgb(static_cast<std::size_t>(y) * p.width + x) == rgbAt(p, x, y));
}

void indexed(FuzzedDataProvider& data) {
  static const int depths[] = {1, 4, 8, 2, 24};
  IndexedView view;
  view.bitsPerPixel = depths[data.ConsumeIntegralInRange(0, 4)];
  view.width = data.ConsumeIntegralInRange(0, 300);
  view.height = data.ConsumeIntegralInRange(0, 200);
  view.stride = (view.width * std::max(view.bitsPerPixel, 1) + 7) / 8 + data.ConsumeIntegralInRange(0, 5);
  std::vector<uint32_t> palette(static_cast<std::size_t>(data.ConsumeIntegralInRange(0, 256)));
  for (auto& c : palette) c = data.ConsumeIntegral<uint32_t>() & 0xFFFFFF;
  std::vector<uint8_t> bits(static_cast<std::size_t>(view.stride) * view.height);
  for (auto& b : bits) b = data.ConsumeIntegral<uint8_t>();
  view.bits = bits.data();
  view.palette = palette.data();
  view.paletteSize = static_cast<int>(palette.size());
  std::vector<uint8_t> file;
  try {
    file = encodeGif(view);
  } catch (const Error&) {
    return;  // an empty picture, an empty palette or a depth it does not read
  }
  const gif_check::DecodedGif gif = decoded(file);
  FUZZ_CHECK(gif.width == view.width && gif.height == view.height);
  for (int y = 0; y < view.height; ++y)
    for (int x = 0; x < view.width; ++x) {
      const uint8_t* row = bits.data() + static_cast<std::size_t>(y) * view.stride;
      const int bit = x * view.bitsPerPixel;
      const int index = (row[bit / 8] >> (8 - view.bitsPerPixel - bit % 8)) & ((1 << view.bitsPerPixel) - 1);
      // An index beyond the palette has no colour of its own; every other pixel keeps its colour.
      if (index < view.paletteSize)
        FUZZ_CHECK(gif.rgb(static_cast<std::size_t>(y) * view.width + x) ==
                   palette[static_cast<std::size_t>(index)]);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, std::size_t size) {
  FuzzedDataProvider data(bytes, size);
  if (data.ConsumeBool()) {
    truecolour(data);
  } else {
    indexed(data);
  }
  return 0;
}
