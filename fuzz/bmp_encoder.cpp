// The BMP writer on pictures of random size and row padding: headers that describe the file, rows
// bottom-up, every pixel kept, every fourth byte 255; the same for the 24-bit form.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "encoders/bmp_writer.h"

using namespace quorvel;

namespace {

uint32_t le32(const std::vector<uint8_t>& f, std::size_t at) {
  return uint32_t(f[at]) | uint32_t(f[at + 1]) << 8 | uint32_t(f[at + 2]) << 16 | uint32_t(f[at + 3]) << 24;
}

// The file's headers for a picture of this size and depth; returns where the rows start and how
// many bytes each takes.
std::size_t checkHeaders(const std::vector<uint8_t>& f, int width, int height, int bits,
                         std::size_t& rowBytes) {
  FUZZ_CHECK(f.size() >= 54 && f[0] == 'B' && f[1] == 'M');
  FUZZ_CHECK(le32(f, 2) == f.size());
  const std::size_t offset = le32(f, 10);
  FUZZ_CHECK(le32(f, 14) == 40 && int32_t(le32(f, 18)) == width && int32_t(le32(f, 22)) == height);
  FUZZ_CHECK((le32(f, 26) & 0xFFFF) == 1 && (le32(f, 26) >> 16) == uint32_t(bits) && le32(f, 30) == 0);
  rowBytes = (static_cast<std::size_t>(width) * bits / 8 + 3) / 4 * 4;
  FUZZ_CHECK(offset + rowBytes * height == f.size());
  return offset;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, std::size_t size) {
  FuzzedDataProvider data(bytes, size);
  const bool packed = data.ConsumeBool();
  const fuzz::FuzzPicture p = fuzz::makePicture(data, 1200, 600);
  std::size_t rowBytes = 0;
  if (!packed) {
    const std::vector<uint8_t> f = encodeBmp(p.view());
    const std::size_t offset = checkHeaders(f, p.width, p.height, 32, rowBytes);
    for (int y = 0; y < p.height; ++y) {
      const uint8_t* in = p.pixels.data() + static_cast<std::size_t>(y) * p.stride;
      const uint8_t* out = f.data() + offset + (p.height - 1 - y) * rowBytes;
      for (int x = 0; x < p.width; ++x)
        FUZZ_CHECK(std::memcmp(in + 4 * x, out + 4 * x, 3) == 0 && out[4 * x + 3] == 255);
    }
    return 0;
  }
  // The same bytes read as 24-bit rows of blue, green, red.
  const int width = p.stride / 3;
  const std::vector<uint8_t> f = encodeBmp24(p.pixels.data(), width, p.height, p.stride);
  const std::size_t offset = checkHeaders(f, width, p.height, 24, rowBytes);
  for (int y = 0; y < p.height; ++y) {
    const uint8_t* in = p.pixels.data() + static_cast<std::size_t>(y) * p.stride;
    const uint8_t* out = f.data() + offset + (p.height - 1 - y) * rowBytes;
    FUZZ_CHECK(std::memcmp(in, out, static_cast<std::size_t>(width) * 3) == 0);
    for (std::size_t pad = static_cast<std::size_t>(width) * 3; pad < rowBytes; ++pad)
      FUZZ_CHECK(out[pad] == 0);
  }
  return 0;
}
