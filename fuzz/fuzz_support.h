#pragma once
// What the fuzz targets share: turning bytes into the texts and pictures the parsers and encoders
// take, and a check that stops the run with its reason.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <string>
#include <vector>

#include "support/image_view.h"

// A property of the code under test that must hold for every input: a finding when it does not.
#define FUZZ_CHECK(condition)                                                            \
  do {                                                                                   \
    if (!(condition)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                      \
    }                                                                                    \
  } while (false)

namespace quorvel::fuzz {

// UTF-16 code units from pairs of bytes (little-endian), any value, surrogates and NULs included.
inline std::u16string utf16Units(const std::string& bytes) {
  std::u16string text(bytes.size() / 2, u'\0');
  for (std::size_t i = 0; i < text.size(); ++i)
    text[i] = static_cast<char16_t>(static_cast<uint8_t>(bytes[2 * i]) |
                                    static_cast<uint8_t>(bytes[2 * i + 1]) << 8);
  return text;
}

// Bytes widened one to one (Latin-1), so short markers and answers stay readable in a corpus file.
inline std::u16string widened(const std::string& bytes) {
  return std::u16string(bytes.begin(), bytes.end());
}

// A picture of the given size with `padding` spare bytes at the end of each row, filled with what
// the input holds: flat runs, repeats of earlier pixels and noise, like real screens.
struct FuzzPicture {
  std::vector<uint8_t> pixels;
  int width = 0, height = 0, stride = 0;
  ImageView view() const { return {pixels.data(), width, height, stride}; }
};

inline FuzzPicture makePicture(FuzzedDataProvider& data, int maxWidth, int maxHeight) {
  FuzzPicture p;
  // Mostly small pictures, where the edges are; now and then one large enough for several bands
  // and threads.
  const bool large = data.ConsumeIntegralInRange<int>(0, 7) == 0;
  p.width = data.ConsumeIntegralInRange<int>(1, large ? maxWidth : std::min(maxWidth, 80));
  p.height = data.ConsumeIntegralInRange<int>(1, large ? maxHeight : std::min(maxHeight, 60));
  p.stride = p.width * 4 + 4 * data.ConsumeIntegralInRange<int>(0, 3);
  // Rows' spare bytes hold a pattern that must never reach the output.
  p.pixels.assign(static_cast<std::size_t>(p.stride) * p.height, 0xA5);
  const int colours = data.ConsumeIntegralInRange<int>(1, 300);
  std::vector<uint32_t> palette(static_cast<std::size_t>(colours));
  for (auto& c : palette) c = data.ConsumeIntegral<uint32_t>();
  uint32_t current = palette[0];
  for (int y = 0; y < p.height; ++y) {
    uint8_t* row = p.pixels.data() + static_cast<std::size_t>(y) * p.stride;
    if (data.remaining_bytes() == 0) {
      // The input is used up: the rest repeats the last row, as the bottom of a screen often does.
      if (y > 0) std::memcpy(row, row - p.stride, static_cast<std::size_t>(p.width) * 4);
      for (int x = 0; y == 0 && x < p.width; ++x) std::memcpy(row + x * 4, &current, 4);
      continue;
    }
    for (int x = 0; x < p.width;) {
      const uint8_t op = data.ConsumeIntegral<uint8_t>();
      int run = 1 + (op >> 3);
      if ((op & 7) < 3) {
        current = palette[data.ConsumeIntegralInRange<int>(0, colours - 1)];
      } else if ((op & 7) == 3) {
        current = data.ConsumeIntegral<uint32_t>();
        run = 1;
      } else if ((op & 7) == 4 && y > 0) {
        const uint8_t* above = row - p.stride;
        const int n = std::min(run, p.width - x);
        std::memcpy(row + x * 4, above + x * 4, static_cast<std::size_t>(n) * 4);
        x += n;
        continue;
      }
      for (int i = 0; i < run && x < p.width; ++i, ++x) std::memcpy(row + x * 4, &current, 4);
    }
  }
  return p;
}

}  // namespace quorvel::fuzz
