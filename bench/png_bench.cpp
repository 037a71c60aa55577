// Our PNG writer against libpng at its defaults (zlib level 6, adaptive filters), both writing
// the same 8-bit RGB file into memory. Two references: libpng given our BGRx pixels, which it turns
// into RGB with its own transforms (png_set_bgr, png_set_filler) while it writes, and libpng given
// ready RGB rows, converted before the clock starts, which is what it costs at its best. Ours is
// timed on every core and on one thread; run the whole program under `taskset -c 0` to hold both
// to one core. On one thread the processor time is compared too: on a machine that other jobs
// share, wall time measures the other jobs as much as the encoders, processor time much less so.
#include <png.h>

#include <algorithm>
#include <chrono>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "bench/bench.h"
#include "encoders/png_writer.h"

namespace quorvel::bench {
namespace {

void appendToVector(png_structp png, png_bytep data, png_size_t size) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + size);
}

void flushNothing(png_structp) {}

// Writes rows of `width` pixels: BGRx with libpng's transforms when `bgrx`, else RGB.
std::vector<uint8_t> encodeWithLibpng(const std::vector<png_const_bytep>& rows, int width, bool bgrx) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    std::fprintf(stderr, "qv_bench: libpng failed to write\n");
    std::abort();
  }
  png_set_write_fn(png, &out, appendToVector, flushNothing);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(rows.size()), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  if (bgrx) {
    png_set_bgr(png);
    png_set_filler(png, 0, PNG_FILLER_AFTER);  // drops the fourth byte of each pixel
  }
  png_write_image(png, const_cast<png_bytepp>(rows.data()));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

double elapsedMs(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

// Ours (every core, one thread) and libpng (both ways) run in turn, kRuns times each after a
// warm-up, so that a change in the machine's load falls on all of them; the medians are compared.
std::vector<BenchRow> pngBench(const BenchImage& image) {
  constexpr int kRuns = 7;
  const ImageView view = image.view();
  std::vector<png_const_bytep> bgrxRows(std::size_t(image.height)), rgbRows(std::size_t(image.height));
  std::vector<uint8_t> rgb(std::size_t(image.width) * 3 * std::size_t(image.height));
  for (int y = 0; y < image.height; ++y) {
    bgrxRows[std::size_t(y)] = view.row(y);
    uint8_t* out = rgb.data() + std::size_t(y) * std::size_t(image.width) * 3;
    for (int x = 0; x < image.width; ++x) {
      const uint8_t* p = view.row(y) + 4 * x;
      out[3 * x] = p[2], out[3 * x + 1] = p[1], out[3 * x + 2] = p[0];
    }
    rgbRows[std::size_t(y)] = out;
  }
  const auto oursAll = [&] { return encodePng(view); };
  const auto oursOne = [&] { return encodePng(view, 1); };
  const auto refBgrx = [&] { return encodeWithLibpng(bgrxRows, image.width, true); };
  const auto refRgb = [&] { return encodeWithLibpng(rgbRows, image.width, false); };

  BenchRow transforms, all, one, oneCpu;
  transforms.what = "PNG vs libpng+transforms";
  all.what = "PNG vs libpng RGB";
  one.what = "PNG 1 thread vs libpng RGB";
  oneCpu.what = "PNG 1 thread vs libpng RGB, processor time";
  transforms.image = all.image = one.image = oneCpu.image = image.name;
  transforms.oursBytes = all.oursBytes = oursAll().size();
  one.oursBytes = oneCpu.oursBytes = oursOne().size();
  transforms.refBytes = refBgrx().size();
  all.refBytes = one.refBytes = oneCpu.refBytes = refRgb().size();
  std::vector<double> tAll, tOne, tBgrx, tRgb, cOne, cRgb;
  const auto time = [](std::vector<double>& into, const auto& fn) {
    const auto t0 = std::chrono::steady_clock::now();
    fn();
    into.push_back(elapsedMs(t0));
  };
  const auto timeBoth = [](std::vector<double>& wall, std::vector<double>& cpu, const auto& fn) {
    const std::clock_t c0 = std::clock();
    const auto t0 = std::chrono::steady_clock::now();
    fn();
    wall.push_back(elapsedMs(t0));
    cpu.push_back(1000.0 * double(std::clock() - c0) / CLOCKS_PER_SEC);
  };
  for (int i = 0; i < kRuns; ++i) {
    time(tAll, oursAll);
    time(tBgrx, refBgrx);
    timeBoth(tOne, cOne, oursOne);
    timeBoth(tRgb, cRgb, refRgb);
  }
  const auto median = [](std::vector<double>& v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  transforms.oursMs = all.oursMs = median(tAll);
  one.oursMs = median(tOne);
  transforms.refMs = median(tBgrx);
  all.refMs = one.refMs = median(tRgb);
  oneCpu.oursMs = median(cOne);
  oneCpu.refMs = median(cRgb);
  return {transforms, all, one, oneCpu};
}

}  // namespace
}  // namespace quorvel::bench

QV_BENCH(png, quorvel::bench::pngBench);
