#include "encoders/png_deflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace quorvel::png_deflate {
namespace {

// Inflates raw deflate data, primed with `dictionary`; `finished` tells whether it ended with a
// final block.
std::vector<uint8_t> inflateRaw(const std::vector<uint8_t>& deflated, const std::vector<uint8_t>& dictionary,
                                std::size_t expected, bool& finished) {
  z_stream z{};
  EXPECT_EQ(inflateInit2(&z, -15), Z_OK);
  if (!dictionary.empty()) {
    EXPECT_EQ(inflateSetDictionary(&z, dictionary.data(), uInt(dictionary.size())), Z_OK);
  }
  std::vector<uint8_t> out(expected + 64);
  z.next_in = const_cast<Bytef*>(deflated.data());
  z.avail_in = uInt(deflated.size());
  z.next_out = out.data();
  z.avail_out = uInt(out.size());
  const int rc = inflate(&z, Z_SYNC_FLUSH);
  finished = rc == Z_STREAM_END;
  EXPECT_TRUE(rc == Z_OK || rc == Z_STREAM_END || rc == Z_BUF_ERROR) << "zlib says " << rc;
  EXPECT_EQ(z.avail_in, 0u) << "data left over";
  out.resize(std::min<std::size_t>(z.total_out, out.size()));
  inflateEnd(&z);
  return out;
}

std::vector<uint8_t> bytesOf(const std::pair<const uint8_t*, std::size_t>& data) {
  return {data.first, data.first + data.second};
}

enum class Kind { Random, Zeros, Period37, Pixels, Residuals, Text };

// Inputs of the kinds the coder meets and those it must merely survive: runs of one byte and of one
// pixel, long repeats, small residuals, incompressible noise.
std::vector<uint8_t> make(Kind kind, std::size_t n, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> v(n);
  const std::string words = "the quick brown fox jumps over the lazy dog; ";
  for (std::size_t i = 0; i < n; ++i) {
    switch (kind) {
      case Kind::Random:
        v[i] = uint8_t(random());
        break;
      case Kind::Zeros:
        v[i] = random() % 500 == 0 ? uint8_t(random()) : 0;
        break;
      case Kind::Period37:
        v[i] = uint8_t(i % 37 * 7);
        break;
      case Kind::Pixels:
        v[i] = uint8_t(i % 3 == 0 ? 200 : i % 3 == 1 ? 30 : 90);
        break;
      case Kind::Residuals:
        v[i] = uint8_t(int(random() % 7) - 3);
        break;
      case Kind::Text:
        v[i] = uint8_t(words[(i + i / 997) % words.size()]);
        break;
    }
  }
  return v;
}

TEST(PngDeflate, ZlibInflatesWhatItWrites) {
  struct Case {
    Kind kind;
    std::size_t size;
    std::size_t dictionary;  // bytes of the same kind just before, which the coder may refer to
    bool last;
  };
  const Case cases[] = {
      {Kind::Random, 0, 0, true},       {Kind::Random, 0, 0, false},
      {Kind::Random, 1, 0, true},       {Kind::Zeros, 2, 0, false},
      {Kind::Random, 7, 100, true},     {Kind::Random, 200000, 0, true},  // stored blocks
      {Kind::Zeros, 300000, 0, false},  {Kind::Period37, 100000, 40000, true},
      {Kind::Pixels, 70000, 0, false},  {Kind::Residuals, 300000, 32768, false},  // several blocks
      {Kind::Text, 150000, 5000, true}, {Kind::Residuals, 9, 20, true},
  };
  Coder coder;  // one for all, as a thread keeps it from band to band
  for (const int depth : {1, 8})
    for (const Case& c : cases) {
      SCOPED_TRACE("kind " + std::to_string(int(c.kind)) + ", " + std::to_string(c.size) + " bytes after " +
                   std::to_string(c.dictionary) + (c.last ? ", last" : "") + ", depth " +
                   std::to_string(depth));
      const std::vector<uint8_t> all = make(c.kind, c.dictionary + c.size, unsigned(c.size + c.dictionary));
      const std::vector<uint8_t> dictionary(all.begin(), all.begin() + std::ptrdiff_t(c.dictionary));
      const std::vector<uint8_t> deflated =
          bytesOf(coder.deflate(all.data() + c.dictionary, c.size, c.dictionary, c.last, depth));
      bool finished = false;
      const std::vector<uint8_t> back = inflateRaw(deflated, dictionary, c.size, finished);
      EXPECT_EQ(finished, c.last);
      ASSERT_EQ(back.size(), c.size);
      EXPECT_TRUE(std::equal(back.begin(), back.end(), all.begin() + std::ptrdiff_t(c.dictionary)));
      if (!c.last) {  // ends on a byte boundary with an empty stored block, as zlib's sync flush does
        ASSERT_GE(deflated.size(), 4u);
        EXPECT_EQ(std::vector<uint8_t>(deflated.end() - 4, deflated.end()),
                  (std::vector<uint8_t>{0, 0, 0xFF, 0xFF}));
      }
    }
}

// Runs and repeats are found and paid for; noise costs at most what storing it would.
TEST(PngDeflate, CodesRunsAndRepeatsShortAndNoiseNoLongerThanStored) {
  Coder coder;
  const std::vector<uint8_t> zeros = make(Kind::Zeros, 100000, 1), text = make(Kind::Text, 100000, 2),
                             noise = make(Kind::Random, 100000, 3);
  EXPECT_LT(coder.deflate(zeros.data(), zeros.size(), 0, true).second, 3000u);
  EXPECT_LT(coder.deflate(text.data(), text.size(), 0, true).second, 5000u);
  EXPECT_LE(coder.deflate(noise.data(), noise.size(), 0, true).second,
            noise.size() + 5 * (noise.size() / 65535 + 1) + 8);
}

// Groups of a random string, three variants of it that share only its first 24 bytes, and the
// string again. The nearest place of its first eight bytes is the last variant, whose repeat ends
// after 24 bytes; the whole string is four places back. A deeper search codes it as one repeat
// instead of two, and what it writes still decodes.
TEST(PngDeflate, DeeperSearchFindsTheLongerOfEarlierRepeats) {
  std::mt19937 random(7);
  std::vector<uint8_t> data;
  for (int group = 0; group < 100; ++group) {
    std::vector<uint8_t> text(200);
    for (auto& b : text) b = uint8_t(random());
    data.insert(data.end(), text.begin(), text.end());
    for (int variant = 0; variant < 3; ++variant) {
      data.insert(data.end(), text.begin(), text.begin() + 24);
      for (int k = 24; k < 200; ++k) data.push_back(uint8_t(random()));
    }
    data.insert(data.end(), text.begin(), text.end());
  }
  Coder coder;
  const std::size_t nearest = coder.deflate(data.data(), data.size(), 0, true, 1).second;
  const std::vector<uint8_t> deeper = bytesOf(coder.deflate(data.data(), data.size(), 0, true, 8));
  EXPECT_LT(deeper.size() + 100, nearest);  // a byte a group at least
  bool finished = false;
  EXPECT_EQ(inflateRaw(deeper, {}, data.size(), finished), data);
  EXPECT_TRUE(finished);
}

// A random string, zeros, and the string again: the coder refers back to it as far as deflate's
// window reaches (32768 bytes, the farthest distance there is), and one byte further it cannot,
// and codes it again. What it writes decodes either way.
TEST(PngDeflate, RepeatsReachToTheEdgeOfTheWindow) {
  struct Case {
    std::size_t distance;
    bool repeated;
  };
  const Case cases[] = {{1000, true}, {32767, true}, {32768, true}, {32769, false}, {40000, false}};
  constexpr std::size_t kString = 600;
  std::mt19937 random(13);
  std::vector<uint8_t> string(kString);
  for (auto& b : string) b = uint8_t(random());
  Coder coder;
  for (const Case& c : cases) {
    SCOPED_TRACE("distance " + std::to_string(c.distance));
    std::vector<uint8_t> data(string);
    data.resize(c.distance, 0);
    data.insert(data.end(), string.begin(), string.end());
    const std::vector<uint8_t> deflated = bytesOf(coder.deflate(data.data(), data.size(), 0, true));
    // The string costs about its length as literals, a few bytes as repeats of 258 bytes at most.
    if (c.repeated)
      EXPECT_LT(deflated.size(), kString + 200);
    else
      EXPECT_GT(deflated.size(), 2 * kString);
    bool finished = false;
    EXPECT_EQ(inflateRaw(deflated, {}, data.size(), finished), data);
    EXPECT_TRUE(finished);
  }
}

// Residuals of 0-3 and then of 100-131 (a calm area of a photo, then a busy one): each half gets
// a Huffman code of its own, close to what coding them apart costs, where one code for both
// would pay about a bit more for every byte (some 7 KB here).
TEST(PngDeflate, AChangeOfStatisticsStartsANewBlock) {
  std::mt19937 random(11);
  std::vector<uint8_t> calm(30000), busy(30000);
  for (auto& b : calm) b = uint8_t(random() % 4);
  for (auto& b : busy) b = uint8_t(100 + random() % 32);
  std::vector<uint8_t> both = calm;
  both.insert(both.end(), busy.begin(), busy.end());
  Coder coder;
  const std::size_t apart = coder.deflate(calm.data(), calm.size(), 0, false).second +
                            coder.deflate(busy.data(), busy.size(), 0, true).second;
  const std::vector<uint8_t> together = bytesOf(coder.deflate(both.data(), both.size(), 0, true));
  EXPECT_LE(together.size(), apart + 2000);  // one part of 8192 symbols mixes both
  bool finished = false;
  EXPECT_EQ(inflateRaw(together, {}, both.size(), finished), both);
  EXPECT_TRUE(finished);
}

}  // namespace
}  // namespace quorvel::png_deflate
