// The PNG writer's band forms on pictures of any width, row padding and content, for a band that
// starts at any row: the mixed form written, then turned in place to the filtered form and back
// any number of times, and to the plain form, as the input says. A plain reference of the PNG
// filters written here makes each form row by row (a row of runs is one that is nine tenths runs;
// a filtered row takes the predictor with the smallest capped residuals, the first of equals; a row
// of runs, filtered, is Up where it repeats the row above, else Sub), and unfiltering each of them
// must give back the picture's rows. After every step the band must equal the form it is in byte
// for byte, and the counts that judge the band must agree with the reference's.
//
// The input: the picture's rows from its front, one step each (raw pixels, the row above again,
// runs of pixels, or the row above with a few pixels changed), and its settings from its end.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "encoders/png_bands.h"

using namespace quorvel;

namespace {

enum Form { kMixed, kFiltered, kPlain };

struct Picture {
  int width = 0, height = 0, stride = 0;
  std::vector<uint8_t> pixels;
  ImageView view() const { return {pixels.data(), width, height, stride}; }
  const uint8_t* row(int y) const { return pixels.data() + std::size_t(y) * std::size_t(stride); }
};

// Reads the picture's rows from the front of the input.
class Rows {
 public:
  Rows(const uint8_t* p, std::size_t n) : p_(p), n_(n) {}
  bool done() const { return at_ >= n_; }
  uint8_t byte() { return at_ < n_ ? p_[at_++] : 0; }
  void pixel(uint8_t* out) {
    for (int k = 0; k < 4; ++k) out[k] = byte();
  }

 private:
  const uint8_t* p_;
  std::size_t n_, at_ = 0;
};

Picture makePicture(Rows rows, int width, int height, int padding) {
  Picture p;
  p.width = width, p.height = height, p.stride = width * 4 + padding;
  p.pixels.assign(std::size_t(p.stride) * std::size_t(height), 0xA5);  // padding that must never show
  const std::vector<uint8_t> zeros(std::size_t(width) * 4, 0);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = p.pixels.data() + std::size_t(y) * std::size_t(p.stride);
    const uint8_t* above = y > 0 ? row - p.stride : zeros.data();
    if (rows.done()) {  // the input is used up: the rest repeats the row above
      std::memcpy(row, above, std::size_t(width) * 4);
      continue;
    }
    const uint8_t op = rows.byte();
    switch (op & 3) {
      case 0:  // raw pixels
        for (int x = 0; x < width; ++x) rows.pixel(row + 4 * x);
        break;
      case 1:  // the row above again; the fourth bytes, which count for nothing, may differ
        std::memcpy(row, above, std::size_t(width) * 4);
        if (op & 4)
          for (int x = 0; x < width; ++x) row[4 * x + 3] = uint8_t(op ^ x);
        break;
      case 2:  // runs of pixels
        for (int x = 0; x < width;) {
          const int run = 1 + rows.byte();
          rows.pixel(row + 4 * x);
          for (int k = 1; k < run && x + k < width; ++k) {
            std::memcpy(row + 4 * (x + k), row + 4 * x, 3);
            row[4 * (x + k) + 3] = uint8_t(k);
          }
          x += run;
        }
        break;
      case 3:  // the row above with a few pixels changed
        std::memcpy(row, above, std::size_t(width) * 4);
        for (int k = 0, n = 1 + (op >> 2) % 16; k < n; ++k) {
          const int low = rows.byte();
          const int x = (low | rows.byte() << 8) % width;
          rows.pixel(row + 4 * x);
        }
        break;
    }
  }
  return p;
}

// ---- the reference --------------------------------------------------------------------------
// Left out of the coverage the fuzzer steers by: its every comparison would cost more than the
// code under test, and its paths say nothing new about that code.
#define REFERENCE __attribute__((no_sanitize("coverage")))

REFERENCE int paeth(int a, int b, int c) {
  const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// The prediction of byte i of a row by filter f, from the row (as far as it is known) and the row
// above.
REFERENCE int predict(int f, const uint8_t* prev, const uint8_t* cur, std::size_t i) {
  const int a = i >= 3 ? cur[i - 3] : 0, b = prev[i], c = i >= 3 ? prev[i - 3] : 0;
  switch (f) {
    case 0:
      return 0;
    case 1:
      return a;
    case 2:
      return b;
    case 3:
      return (a + b) / 2;
    default:
      return paeth(a, b, c);
  }
}

// Unfilters a row (its filter type and n residuals) after the row above.
REFERENCE void unfilter(const uint8_t* filtered, const uint8_t* prev, std::size_t n, uint8_t* out) {
  FUZZ_CHECK(filtered[0] <= 4);
  for (std::size_t i = 0; i < n; ++i) out[i] = uint8_t(filtered[1 + i] + predict(filtered[0], prev, out, i));
}

// What each form of the band must be, row by row.
struct Expected {
  std::vector<uint8_t> form[3];  // mixed, filtered, plain
  std::vector<bool> runRows;
  std::size_t runs = 0, flat = 0, repeatRows = 0;
};

REFERENCE Expected expect(const Picture& p, int y0, int y1) {
  const std::size_t n = std::size_t(p.width) * 3, rowBytes = n + 1;
  Expected e;
  for (auto& f : e.form) f.resize(std::size_t(y1 - y0) * rowBytes);
  std::vector<uint8_t> prev(n, 0), cur(n), residuals[5];
  for (auto& r : residuals) r.resize(n);
  const auto rgbOf = [&](int y, std::vector<uint8_t>& out) {
    for (int x = 0; x < p.width; ++x) {
      const uint8_t* px = p.row(y) + 4 * x;
      out[3 * x] = px[2], out[3 * x + 1] = px[1], out[3 * x + 2] = px[0];
    }
  };
  if (y0 > 0) rgbOf(y0 - 1, prev);
  for (int y = y0; y < y1; ++y) {
    rgbOf(y, cur);
    std::size_t same = 0;  // pixels equal to their left neighbour, the fourth byte aside
    for (int x = 1; x < p.width; ++x) same += std::memcmp(&cur[3 * x - 3], &cur[3 * x], 3) == 0;
    const bool runRow = 3 * same * 10 >= n * 9;
    e.runRows.push_back(runRow);
    e.runs += 3 * same;
    // Every filter's residuals, and their capped sizes: each as a signed byte, at most 16, summed
    // over the first pixel and every other block of 16 bytes after it.
    uint32_t cost[5] = {};
    for (std::size_t i = 0; i < n; ++i) {
      const int x = cur[i], a = i >= 3 ? cur[i - 3] : 0, b = prev[i], c = i >= 3 ? prev[i - 3] : 0;
      const int predicted[5] = {0, a, b, (a + b) / 2, paeth(a, b, c)};
      const bool counted = i < 3 || (i - 3) % 32 < 16;
      for (int f = 0; f < 5; ++f) {
        const uint8_t r = uint8_t(x - predicted[f]);
        residuals[f][i] = r;
        if (counted) cost[f] += uint32_t(std::min(std::abs(int(int8_t(r))), 16));
      }
    }
    int chosen = 0;  // the first of the smallest
    for (int f = 1; f < 5; ++f)
      if (cost[f] < cost[chosen]) chosen = f;
    const int runFilter = prev == cur ? 2 : 1;
    if (runRow && y > 0 && prev == cur) ++e.repeatRows;
    const std::size_t at = std::size_t(y - y0) * rowBytes;
    const auto put = [&](Form form, int f) {
      e.form[form][at] = uint8_t(f);
      std::copy(residuals[f].begin(), residuals[f].end(), e.form[form].begin() + std::ptrdiff_t(at + 1));
    };
    put(kMixed, runRow ? 0 : chosen);
    put(kFiltered, runRow ? runFilter : chosen);
    put(kPlain, 0);
    e.flat +=
        runRow ? 3 * same : std::size_t(std::count(residuals[chosen].begin(), residuals[chosen].end(), 0));
    // Each form gives back the row.
    std::vector<uint8_t> decoded(n);
    for (const auto& form : e.form) {
      unfilter(form.data() + at, prev.data(), n, decoded.data());
      FUZZ_CHECK(decoded == cur);
    }
    prev.swap(cur);
  }
  return e;
}

REFERENCE void checkBand(const Expected& e, int y0, int y1, const uint8_t* band, std::size_t bandBytes,
                         Form form, const png_bands::BandForms& forms) {
  FUZZ_CHECK(std::memcmp(band, e.form[form].data(), bandBytes) == 0);
  for (int y = y0; y < y1; ++y) FUZZ_CHECK(forms.runRow(y) == e.runRows[std::size_t(y - y0)]);
  FUZZ_CHECK(forms.runBytes() == e.runs);
  FUZZ_CHECK(forms.flatBytes() == e.flat);
  FUZZ_CHECK(forms.repeatRows() == e.repeatRows);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, std::size_t size) {
  FuzzedDataProvider data(bytes, size);
  // The settings, from the end.
  const int width = data.ConsumeIntegralInRange<int>(1, 256);
  const int height = data.ConsumeIntegralInRange<int>(1, 32);
  const int y0 = data.ConsumeIntegralInRange<int>(0, height - 1);
  const int padding = 4 * data.ConsumeIntegralInRange<int>(0, 3);
  uint32_t steps = data.ConsumeIntegral<uint32_t>();  // two bits a step
  const Picture picture = makePicture(Rows(bytes, data.remaining_bytes()), width, height, padding);
  const Expected expected = expect(picture, y0, height);

  // The band in a block of its own and no larger, so that the sanitizer sees any write past it.
  const std::size_t bandBytes = std::size_t(height - y0) * png_bands::rowBytes(width);
  const std::unique_ptr<uint8_t[]> band(new uint8_t[bandBytes]);
  png_bands::BandForms forms;
  forms.writeMixed(picture.view(), y0, height, band.get());
  Form form = kMixed;
  checkBand(expected, y0, height, band.get(), bandBytes, form, forms);
  // The writer goes from mixed to plain or to filtered, and maybe back; here any number of times.
  for (int k = 0; k < 16; ++k, steps >>= 2) {
    if ((steps & 3) == 3 && form != kPlain) {
      forms.toPlain();
      form = kPlain;
    } else if (form == kMixed) {
      forms.toFiltered();
      form = kFiltered;
    } else {
      forms.toMixed();
      form = kMixed;
    }
    checkBand(expected, y0, height, band.get(), bandBytes, form, forms);
    if (steps == 0) break;
  }
  return 0;
}
