/*
 * Helpers for a PNG writer's rows of three-byte RGB pixels: turning B G R x pixels into R G B,
 * counting pixels equal to the one before, estimating each filter's cost for a row, applying a
 * filter, counting zero bytes and updating an Adler-32 sum. The scalar versions live in `plain`.
 * When SSE2 is available the public functions work on 16 bytes at a time and hand the first three
 * bytes and any short tail to the scalar range helpers. Under GCC or Clang, `toRgb` picks an SSSE3
 * shuffle at run time. Without SSE2, every public function forwards to `plain`.
 */
#include "encoders/png_rows.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <zlib.h>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#if defined(__GNUC__)
#include <tmmintrin.h>
#endif
#define QV_PNG_ROWS_SSE2 1
#endif

namespace quorvel::png_rows {
namespace {

// a is the left byte, b the one above and c the one above-left, so pa, pb and pc are |p-a|, |p-b|
// and |p-c| for p = a+b-c. Ties go to a, then to b: a=10, b=20, c=15 gives pa=5, pb=5, pc=0, so c
// is returned.
inline uint8_t paethPredict(uint8_t a, uint8_t b, uint8_t c) {
  const int pa = std::abs(int(b) - int(c));
  const int pb = std::abs(int(a) - int(c));
  const int pc = std::abs(int(a) + int(b) - 2 * int(c));
  const uint8_t bc = pb <= pc ? b : c;
  return (pa <= pb && pa <= pc) ? a : bc;
}

// Filter values index cost[5], from kNone to kPaeth. The Average sum is taken in unsigned so
// 200+100 does not wrap before halving.
inline uint8_t residual(Filter f, uint8_t x, uint8_t a, uint8_t b, uint8_t c) {
  switch (f) {
    case kSub:
      return uint8_t(x - a);
    case kUp:
      return uint8_t(x - b);
    case kAverage:
      return uint8_t(x - uint8_t((unsigned(a) + b) >> 1));
    case kPaeth:
      return uint8_t(x - paethPredict(a, b, c));
    default:
      return x;
  }
}

// Reads the residual as a signed byte and takes its magnitude: 3 costs 3, 255 (that is, -1) costs
// 1 and 128 costs 128. Each byte's cost is capped at kCostCap, so one wild byte cannot outweigh
// many small ones.
inline uint32_t residualCost(uint8_t r) {
  const uint8_t m = uint8_t(r < 128 ? r : 256 - r);
  return m < kCostCap ? m : kCostCap;
}

// Bytes [from, to) of a row; the first pixel's left neighbours (a and c) are zero.
void costsRange(const uint8_t* prev, const uint8_t* cur, std::size_t from, std::size_t to, uint32_t cost[5]) {
  // Neighbours are three bytes back because a pixel here has three bytes.
  for (std::size_t i = from; i < to; ++i) {
    const uint8_t a = i >= 3 ? cur[i - 3] : 0, c = i >= 3 ? prev[i - 3] : 0;
    for (int f = kNone; f <= kPaeth; ++f) cost[f] += residualCost(residual(Filter(f), cur[i], a, prev[i], c));
  }
}

// out must not overlap cur or prev, because later bytes still read cur[i-3] and prev[i-3].
void filterRange(Filter f, const uint8_t* prev, const uint8_t* cur, std::size_t from, std::size_t to,
                 uint8_t* out) {
  for (std::size_t i = from; i < to; ++i)
    out[i] = residual(f, cur[i], i >= 3 ? cur[i - 3] : 0, prev[i], i >= 3 ? prev[i - 3] : 0);
}

inline void prefetch(const void* p) {
#if defined(__GNUC__)
  __builtin_prefetch(p);
#else
  (void)p;
#endif
}

constexpr uint32_t kAdlerMod = 65521;
constexpr std::size_t kAdlerMax = 5552;  // bytes summed before s2 could pass 32 bits

}  // namespace

// ---- plain ------------------------------------------------------------------------------

namespace plain {

// Each pixel is written as four bytes, the fourth being zero, and the next pixel overwrites it.
// The last pixel therefore needs one byte of room past 3*width.
void toRgb(const uint8_t* bgrx, std::size_t width, uint8_t* rgb) {
  for (std::size_t x = 0; x < width; ++x) {
    uint32_t v;
    std::memcpy(&v, bgrx + 4 * x, 4);
    v = ((v >> 16) & 0xFF) | (v & 0xFF00) | ((v & 0xFF) << 16);  // little-endian B G R x -> R G B
    std::memcpy(rgb + 3 * x, &v, 4);
  }
}

// Counts the x in 1..width-1 whose first three bytes equal pixel x-1's; the fourth byte is
// ignored.
std::size_t runPixels(const uint8_t* bgrx, std::size_t width) {
  std::size_t same = 0;
  for (std::size_t x = 1; x < width; ++x) same += std::memcmp(bgrx + 4 * x - 4, bgrx + 4 * x, 3) == 0;
  return same;
}

// Samples rather than sums the whole row: the first three bytes, then 16 bytes of every 32. For
// n=100 that is [0,3), [3,19), [35,51), [67,83) and [99,100).
void filterCosts(const uint8_t* prev, const uint8_t* cur, std::size_t n, uint32_t cost[5]) {
  std::fill(cost, cost + 5, 0u);
  costsRange(prev, cur, 0, std::min<std::size_t>(3, n), cost);
  for (std::size_t i = 3; i < n; i += 32) costsRange(prev, cur, i, std::min(n, i + 16), cost);
}

void applyFilter(Filter f, const uint8_t* prev, const uint8_t* cur, std::size_t n, uint8_t* out) {
  filterRange(f, prev, cur, 0, n, out);
}

std::size_t countZeros(const uint8_t* p, std::size_t n) {
  return std::size_t(std::count(p, p + n, uint8_t(0)));
}

uint32_t adler32(uint32_t adler, const uint8_t* p, std::size_t n) {
  while (n > 0) {  // zlib counts in 32 bits
    // Chunks of at most 2^30 bytes keep each length within zlib's uInt.
    const uInt step = uInt(std::min<std::size_t>(n, 1u << 30));
    adler = uint32_t(::adler32(adler, p, step));
    p += step;
    n -= step;
  }
  return adler;
}

}  // namespace plain

// ---- SSE2 -------------------------------------------------------------------------------

#if QV_PNG_ROWS_SSE2
namespace {

inline __m128i load(const uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline void store(uint8_t* p, __m128i v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

// Paeth predictions for 16 bytes, in 16-bit lanes.
inline __m128i paeth16(__m128i a, __m128i b, __m128i c) {
  const __m128i zero = _mm_setzero_si128();
  const auto half = [&](__m128i a16, __m128i b16, __m128i c16) {
    // Bytes are widened to 16 bits so a+b-2c cannot wrap; the absolute value is max(v, -v).
    const __m128i bc = _mm_sub_epi16(b16, c16), ac = _mm_sub_epi16(a16, c16), abc = _mm_add_epi16(bc, ac);
    const __m128i pa = _mm_max_epi16(bc, _mm_sub_epi16(zero, bc));
    const __m128i pb = _mm_max_epi16(ac, _mm_sub_epi16(zero, ac));
    const __m128i pc = _mm_max_epi16(abc, _mm_sub_epi16(zero, abc));
    // notA is the negation of the scalar test (pa <= pb && pa <= pc), and useC of pb <= pc, so
    // ties fall out as in paethPredict. The packed results are all in 0..255, so packus does not
    // saturate.
    const __m128i notA = _mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc));
    const __m128i useC = _mm_cmpgt_epi16(pb, pc);
    const __m128i bOrC = _mm_or_si128(_mm_and_si128(useC, c16), _mm_andnot_si128(useC, b16));
    return _mm_or_si128(_mm_and_si128(notA, bOrC), _mm_andnot_si128(notA, a16));
  };
  const __m128i lo = half(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero), _mm_unpacklo_epi8(c, zero));
  const __m128i hi = half(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero), _mm_unpackhi_epi8(c, zero));
  return _mm_packus_epi16(lo, hi);
}

inline __m128i average16(__m128i a, __m128i b) {  // floor((a + b) / 2)
  // avg_epu8 rounds up, and subtracting the low bit of a^b rounds down instead: a=3, b=4 gives 4-1
  // = 3.
  return _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), _mm_set1_epi8(1)));
}

inline __m128i residual16(Filter f, __m128i x, __m128i a, __m128i b, __m128i c) {
  switch (f) {
    case kSub:
      return _mm_sub_epi8(x, a);
    case kUp:
      return _mm_sub_epi8(x, b);
    case kAverage:
      return _mm_sub_epi8(x, average16(a, b));
    case kPaeth:
      return _mm_sub_epi8(x, paeth16(a, b, c));
    default:
      return x;
  }
}

// Sums of capped residual sizes, as two 64-bit lanes.
inline __m128i cost16(__m128i r) {
  // The unsigned minimum of r and -r is the same magnitude as residualCost: 255 gives min(255,1) =
  // 1.
  const __m128i size = _mm_min_epu8(r, _mm_sub_epi8(_mm_setzero_si128(), r));
  // sad against zero adds the 16 capped sizes into two 64-bit halves.
  return _mm_sad_epu8(_mm_min_epu8(size, _mm_set1_epi8(char(kCostCap))), _mm_setzero_si128());
}

inline uint64_t sum64(__m128i v) {
  uint64_t lanes[2];
  store(reinterpret_cast<uint8_t*>(lanes), v);
  return lanes[0] + lanes[1];
}

inline uint32_t sum32(__m128i v) {
  uint32_t lanes[4];
  store(reinterpret_cast<uint8_t*>(lanes), v);
  return lanes[0] + lanes[1] + lanes[2] + lanes[3];
}

}  // namespace

#if defined(__GNUC__)
// With SSSE3 (every x86-64 processor since about 2008, but not all that Windows 10 runs on) one
// shuffle turns four pixels around.
__attribute__((target("ssse3"))) void toRgbSsse3(const uint8_t* bgrx, std::size_t width, uint8_t* rgb) {
  // Lane -1 entries zero the last four bytes.
  const __m128i order = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
  std::size_t x = 0;
  for (; x + 4 <= width; x += 4) {
    // Hints once per 64 input bytes, 2048 bytes ahead.
    if ((x & 15) == 0) prefetch(bgrx + 4 * x + 2048);
    store(rgb + 3 * x, _mm_shuffle_epi8(load(bgrx + 4 * x), order));  // twelve bytes and four of slack
  }
  plain::toRgb(bgrx + 4 * x, width - x, rgb + 3 * x);
}

bool hasSsse3() {
  // The static is set once, on the first call.
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3") != 0;
  }();
  return has;
}
#endif

void toRgb(const uint8_t* bgrx, std::size_t width, uint8_t* rgb) {
#if defined(__GNUC__)
  // Compilers without __GNUC__, and processors without SSSE3, take the SSE2 path.
  if (hasSsse3()) return toRgbSsse3(bgrx, width, rgb);
#endif
  toRgbSse2(bgrx, width, rgb);
}

void toRgbSse2(const uint8_t* bgrx, std::size_t width, uint8_t* rgb) {
  const __m128i low = _mm_set1_epi32(0xFF), mid = _mm_set1_epi32(0xFF00);
  const __m128i first = _mm_set1_epi64x(0xFFFFFF), second = _mm_set1_epi64x(0xFFFFFF000000);
  std::size_t x = 0;
  for (; x + 4 <= width; x += 4) {
    if ((x & 15) == 0) prefetch(bgrx + 4 * x + 2048);
    const __m128i v = load(bgrx + 4 * x);
    // Each 32-bit lane B G R x becomes R G B 0, then each 64-bit lane's two pixels are packed
    // into its low six bytes.
    const __m128i d =
        _mm_or_si128(_mm_or_si128(_mm_and_si128(_mm_srli_epi32(v, 16), low), _mm_and_si128(v, mid)),
                     _mm_slli_epi32(_mm_and_si128(v, low), 16));
    const __m128i q = _mm_or_si128(_mm_and_si128(d, first), _mm_and_si128(_mm_srli_epi64(d, 8), second));
    // Each store writes eight bytes, six of pixels and two zeros. The second store overwrites the
    // zeros of the first, and the next group overwrites those of the second, so the output needs
    // two bytes of room past each group.
    _mm_storel_epi64(reinterpret_cast<__m128i*>(rgb + 3 * x), q);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(rgb + 3 * x + 6), _mm_srli_si128(q, 8));
  }
  plain::toRgb(bgrx + 4 * x, width - x, rgb + 3 * x);
}

std::size_t runPixels(const uint8_t* bgrx, std::size_t width) {
  // 32-bit lanes cannot overflow: a row is narrower than 2^31 pixels and each lane counts a quarter.
  const __m128i colour = _mm_set1_epi32(0xFFFFFF), zero = _mm_setzero_si128();
  __m128i counts = zero;
  std::size_t x = 1;
  for (; x + 4 <= width; x += 4) {
    // Compares pixels x..x+3 with x-1..x+2 at once; the mask keeps the three colour bytes of each
    // lane.
    const __m128i differ = _mm_and_si128(_mm_xor_si128(load(bgrx + 4 * x), load(bgrx + 4 * x - 4)), colour);
    // A match is all ones (-1) in cmpeq, so subtracting it adds one.
    counts = _mm_sub_epi32(counts, _mm_cmpeq_epi32(differ, zero));
  }
  std::size_t same = sum32(counts);
  for (; x < width; ++x) same += std::memcmp(bgrx + 4 * x - 4, bgrx + 4 * x, 3) == 0;
  return same;
}

void filterCosts(const uint8_t* prev, const uint8_t* cur, std::size_t n, uint32_t cost[5]) {
  std::fill(cost, cost + 5, 0u);
  std::size_t i = std::min<std::size_t>(3, n);
  costsRange(prev, cur, 0, i, cost);
  __m128i sums[5];
  for (auto& s : sums) s = _mm_setzero_si128();
  // Starts at i=3 with a stride of 32, so the bytes sampled, and hence the sums, match
  // plain::filterCosts exactly. i may step past n; the tail below then gets an empty range.
  for (; i + 16 <= n; i += 32) {  // every other block of 16 bytes
    const __m128i x = load(cur + i), a = load(cur + i - 3), b = load(prev + i), c = load(prev + i - 3);
    sums[kNone] = _mm_add_epi64(sums[kNone], cost16(x));
    sums[kSub] = _mm_add_epi64(sums[kSub], cost16(_mm_sub_epi8(x, a)));
    sums[kUp] = _mm_add_epi64(sums[kUp], cost16(_mm_sub_epi8(x, b)));
    sums[kAverage] = _mm_add_epi64(sums[kAverage], cost16(_mm_sub_epi8(x, average16(a, b))));
    sums[kPaeth] = _mm_add_epi64(sums[kPaeth], cost16(_mm_sub_epi8(x, paeth16(a, b, c))));
  }
  // Each filter's sum fits in 32 bits because at most n/2 bytes are sampled, each under the cap.
  for (int f = kNone; f <= kPaeth; ++f) cost[f] += uint32_t(sum64(sums[f]));
  costsRange(prev, cur, std::min(i, n), n, cost);
}

void applyFilter(Filter f, const uint8_t* prev, const uint8_t* cur, std::size_t n, uint8_t* out) {
  if (f == kNone) {
    std::memcpy(out, cur, n);
    return;
  }
  // The first three bytes go through the scalar path, since the vector loads read from i-3.
  std::size_t i = std::min<std::size_t>(3, n);
  filterRange(f, prev, cur, 0, i, out);
  for (; i + 16 <= n; i += 16)
    store(out + i, residual16(f, load(cur + i), load(cur + i - 3), load(prev + i), load(prev + i - 3)));
  filterRange(f, prev, cur, i, n, out);
}

std::size_t countZeros(const uint8_t* p, std::size_t n) {
  const __m128i zero = _mm_setzero_si128();
  std::size_t zeros = 0, i = 0;
  while (i + 16 <= n) {
    __m128i counts = zero;  // 8-bit lanes: at most 255 steps at a time
    // For n=5000 there are 312 whole vectors: 255 are counted in the first pass and 57 in the
    // second, and the last 8 bytes go to the plain count.
    const std::size_t end = i + std::min<std::size_t>((n - i) / 16, 255) * 16;
    for (; i < end; i += 16) counts = _mm_sub_epi8(counts, _mm_cmpeq_epi8(load(p + i), zero));
    // Adds the 16 byte counters into two 64-bit halves before they could wrap.
    zeros += sum64(_mm_sad_epu8(counts, zero));
  }
  return zeros + plain::countZeros(p + i, n - i);
}

// Per 16 bytes: s1 gains their sum, s2 gains 16 times s1 before them plus the bytes weighted
// 16, 15, ..., 1. The sums of earlier blocks are kept as one vector and multiplied once.
uint32_t adler32(uint32_t adler, const uint8_t* p, std::size_t n) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i weightsLo = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
  const __m128i weightsHi = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
  uint64_t s1 = adler & 0xFFFF, s2 = adler >> 16;
  while (n >= 16) {
    // At most 347 blocks (5552 bytes) per pass, then both sums are reduced.
    const std::size_t blocks = std::min(n, kAdlerMax) / 16;
    __m128i sum = zero, before = zero, weighted = zero;
    for (std::size_t k = 0; k < blocks; ++k) {
      const __m128i v = load(p + 16 * k);
      before = _mm_add_epi64(before, sum);
      sum = _mm_add_epi64(sum, _mm_sad_epu8(v, zero));
      weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpacklo_epi8(v, zero), weightsLo));
      weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpackhi_epi8(v, zero), weightsHi));
    }
    // Example: starting at s1=1, s2=0 with one block of sixteen 1s gives sum=16, before=0 and
    // weighted=136. Then s2 = 0 + 1*16*1 + 0 + 136 = 152 and s1 = 17, just as adding the bytes one
    // at a time gives.
    s2 = (s2 + s1 * 16 * blocks + 16 * sum64(before) + sum32(weighted)) % kAdlerMod;
    s1 = (s1 + sum64(sum)) % kAdlerMod;
    p += 16 * blocks;
    n -= 16 * blocks;
  }
  // The last 0..15 bytes go through zlib, starting from the combined value.
  return plain::adler32(uint32_t(s2 << 16 | s1), p, n);
}

#else  // no SSE2: the plain versions

// The same entry points, each forwarding to its scalar version.
void toRgb(const uint8_t* bgrx, std::size_t width, uint8_t* rgb) {
  plain::toRgb(bgrx, width, rgb);
}
void toRgbSse2(const uint8_t* bgrx, std::size_t width, uint8_t* rgb) {
  plain::toRgb(bgrx, width, rgb);
}
std::size_t runPixels(const uint8_t* bgrx, std::size_t width) {
  return plain::runPixels(bgrx, width);
}
void filterCosts(const uint8_t* prev, const uint8_t* cur, std::size_t n, uint32_t cost[5]) {
  plain::filterCosts(prev, cur, n, cost);
}
void applyFilter(Filter f, const uint8_t* prev, const uint8_t* cur, std::size_t n, uint8_t* out) {
  plain::applyFilter(f, prev, cur, n, out);
}
std::size_t countZeros(const uint8_t* p, std::size_t n) {
  return plain::countZeros(p, n);
}
uint32_t adler32(uint32_t adler, const uint8_t* p, std::size_t n) {
  return plain::adler32(adler, p, n);
}

#endif

}  // namespace quorvel::png_rows
