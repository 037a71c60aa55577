// Our deflate coder alone, as the PNG writer calls it: a buffer cut into pieces of any size, each
// coded after a dictionary of the bytes just before it (all of them, none or some), every piece
// but the last ending on a byte boundary with an empty stored block, the last one final or not.
// Each piece is inflated again by zlib on its own, primed with exactly the dictionary the coder was
// given, so that a distance reaching one byte too far is an error; then the pieces joined, as the
// writer joins its bands. The bytes must come back exactly, the stream must end where it says,
// and the output must fit the room the writer reserves for a band.
//
// The input is a little program that makes the buffer (runs of a byte and of a pixel, copies at
// any distance and length, near-copies, literals, incompressible noise, small residuals like a
// filtered photo's, or long stretches of bytes as they are, which the seeds take from screenshots'
// bands), followed by the cuts and settings, which are read from its end.
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "encoders/png_deflate.h"

using namespace quorvel;

namespace {

// Bytes of the buffer, at most: now and then enough for a stored block longer than its 65,535
// bytes can say and for all four pieces to refer back a whole window; mostly less, where the
// edges are found as well at a third of the cost.
constexpr std::size_t kMost = 72 * 1024, kMostUsually = 24 * 1024;
constexpr std::size_t kWindow = 32768;

// Reads the program from the front of the input.
class Program {
 public:
  Program(const uint8_t* p, std::size_t n) : p_(p), n_(n) {}
  bool done() const { return at_ >= n_; }
  uint8_t byte() { return at_ < n_ ? p_[at_++] : 0; }
  std::size_t word() {
    const std::size_t low = byte();
    return low | std::size_t(byte()) << 8;
  }
  const uint8_t* take(std::size_t& count) {
    count = std::min(count, n_ - std::min(at_, n_));
    const uint8_t* from = p_ + std::min(at_, n_);
    at_ += count;
    return from;
  }

 private:
  const uint8_t* p_;
  std::size_t n_, at_ = 0;
};

// Makes the buffer in `out`, which keeps its room from one input to the next (fresh memory for every
// input would cost more than the coding).
void makeBuffer(Program program, std::size_t most, std::vector<uint8_t>& out) {
  out.clear();
  while (!program.done() && out.size() < most) {
    const uint8_t op = program.byte();
    const std::size_t arg = op >> 3;
    switch (op & 7) {
      case 0: {  // a few bytes as they are
        std::size_t n = arg + 1;
        const uint8_t* from = program.take(n);
        out.insert(out.end(), from, from + n);
        break;
      }
      case 1: {  // a run of one byte
        const uint8_t b = program.byte();
        out.insert(out.end(), 1 + program.byte() + (arg << 8), b);
        break;
      }
      case 2: {  // a run of one pixel
        const uint8_t px[3] = {program.byte(), program.byte(), program.byte()};
        for (std::size_t k = 0, n = 3 * (arg + 1) + program.byte(); k < n; ++k) out.push_back(px[k % 3]);
        break;
      }
      case 3:    // a copy of earlier bytes, at any distance (some beyond the window) and length
      case 5: {  // the same with one byte changed, just past where a match would end
        if (out.empty()) break;
        const std::size_t distance =
            1 + (program.word() | (arg & 1) << 16) % std::min(out.size(), kWindow + 4096);
        const std::size_t length = 1 + program.byte() + ((arg >> 1) << 8) % 1024;
        for (std::size_t k = 0; k < length; ++k) out.push_back(out[out.size() - distance]);
        if ((op & 7) == 5) out.back() ^= uint8_t(1 + program.byte() % 255);
        break;
      }
      case 4: {  // noise, which nothing compresses
        uint32_t state = uint32_t(program.word()) << 8 | op | 1;
        const std::size_t n = (arg + 1) * 512 + program.byte(), at = out.size();
        out.resize(at + n);
        for (uint8_t* p = out.data() + at; p != out.data() + at + n; ++p) {
          state ^= state << 13, state ^= state >> 17, state ^= state << 5;
          *p = uint8_t(state >> 11);
        }
        break;
      }
      case 6: {  // small residuals around zero, as in a filtered photo
        uint32_t state = uint32_t(program.word()) << 8 | op | 1;
        const int spread = 1 + program.byte() % 16;
        const std::size_t n = (arg + 1) * 256, at = out.size();
        out.resize(at + n);
        for (uint8_t* p = out.data() + at; p != out.data() + at + n; ++p) {
          state ^= state << 13, state ^= state >> 17, state ^= state << 5;
          *p = uint8_t(int(state % uint32_t(2 * spread + 1)) - spread);
        }
        break;
      }
      case 7: {  // a long stretch of bytes as they are
        std::size_t n = 1 + program.word() + (arg << 16);
        const uint8_t* from = program.take(n);
        out.insert(out.end(), from, from + n);
        break;
      }
    }
  }
  if (out.size() > most) out.resize(most);
}

std::size_t scaled(std::size_t total, uint16_t fraction) {
  return std::size_t(uint64_t(total) * fraction >> 16);
}

// A piece and the window of bytes before it, in a memory block of their own and no larger, so
// that the sanitizer sees any read before the window or past the piece.
struct Piece {
  std::unique_ptr<uint8_t[]> bytes;
  std::size_t window;
  const uint8_t* in() const { return bytes.get() + window; }
};

Piece pieceOf(const std::vector<uint8_t>& buffer, std::size_t from, std::size_t to,
              std::size_t dictionaryLen) {
  const std::size_t window = std::min(dictionaryLen, kWindow);
  Piece piece{std::unique_ptr<uint8_t[]>(new uint8_t[window + (to - from)]), window};
  if (window + (to - from) > 0)
    std::memcpy(piece.bytes.get(), buffer.data() + from - window, window + (to - from));
  return piece;
}

// Inflates `deflated` after `dictionary` with zlib, raw, which refuses any distance past the bytes it
// has seen (here exactly the dictionary and what it has inflated), any incomplete or
// over-subscribed code and any stored length that disagrees with its complement. The bytes must
// come back exactly and the stream end where it should: with its final block when `last`, else
// on a byte boundary, waiting for the next block.
void checkInflates(const uint8_t* deflated, std::size_t size, const uint8_t* dictionary,
                   std::size_t dictionaryLen, const uint8_t* expected, std::size_t len, bool last) {
  z_stream z{};
  FUZZ_CHECK(inflateInit2(&z, -15) == Z_OK);
  if (dictionaryLen > 0) FUZZ_CHECK(inflateSetDictionary(&z, dictionary, uInt(dictionaryLen)) == Z_OK);
  static std::vector<uint8_t> out;  // keeps its room, as the buffer does
  out.resize(len + 1);              // one byte more than expected, to see any excess
  z.next_in = const_cast<Bytef*>(deflated);
  z.avail_in = uInt(size);
  z.next_out = out.data();
  z.avail_out = uInt(out.size());
  const int rc = inflate(&z, Z_NO_FLUSH);
  if (rc != (last ? Z_STREAM_END : Z_OK))
    std::fprintf(stderr, "inflate: %d (%s), %u bytes left\n", rc, z.msg ? z.msg : "", z.avail_in);
  FUZZ_CHECK(rc == (last ? Z_STREAM_END : Z_OK));
  FUZZ_CHECK(z.avail_in == 0);
  FUZZ_CHECK(out.size() - z.avail_out == len);
  FUZZ_CHECK(std::equal(expected, expected + len, out.data()));
  // Not final: at a block boundary, with no bits left over, not in the last block.
  if (!last) FUZZ_CHECK(z.data_type == 128);
  inflateEnd(&z);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, std::size_t size) {
  FuzzedDataProvider data(bytes, size);
  // The settings, from the end.
  const int depth = data.ConsumeIntegralInRange<int>(1, 6);
  const bool lastIsFinal = data.ConsumeBool();
  const int pieces = data.ConsumeIntegralInRange<int>(1, 4);
  uint16_t cut[4];
  cut[0] = data.ConsumeBool() ? 0 : data.ConsumeIntegral<uint16_t>();  // where the first piece starts
  for (int k = 1; k < pieces; ++k) cut[k] = data.ConsumeIntegral<uint16_t>();
  std::sort(cut + 1, cut + pieces);
  uint8_t dictionaryKind[4];  // all the bytes before the piece (even past the window), none, or some
  uint16_t dictionaryPart[4];
  for (int k = 0; k < pieces; ++k) {
    dictionaryKind[k] = data.ConsumeIntegralInRange<uint8_t>(0, 3);
    dictionaryPart[k] = data.ConsumeIntegral<uint16_t>();
  }
  const bool large = data.ConsumeIntegralInRange<int>(0, 7) == 0;
  static std::vector<uint8_t> buffer;
  makeBuffer(Program(bytes, data.remaining_bytes()), large ? kMost : kMostUsually, buffer);

  // The pieces: [from[k], from[k + 1]); the first may start after bytes it can refer back to.
  std::size_t from[5];
  from[0] = scaled(buffer.size(), cut[0]);
  for (int k = 1; k < pieces; ++k) from[k] = std::max(from[k - 1], scaled(buffer.size(), cut[k]));
  from[pieces] = buffer.size();

  // One coder for every piece of every input, as a thread keeps its own from band to band: what it
  // keeps must never show in what it codes. (Its tables take longer to set up than most inputs
  // take to code; and over a long run its positions pass 32 bits again and again, where it starts
  // its table afresh.) A finding that its input alone does not bring back came from what it kept.
  static png_deflate::Coder coder;
  static std::vector<uint8_t> joined;
  joined.clear();
  int recoded = 0;
  for (int k = 0; k < pieces; ++k) {
    const std::size_t len = from[k + 1] - from[k], before = from[k];
    const std::size_t dictionaryLen = dictionaryKind[k] == 1   ? 0
                                      : dictionaryKind[k] == 2 ? scaled(before, dictionaryPart[k])
                                                               : before;
    const bool last = k == pieces - 1 && lastIsFinal;
    const Piece piece = pieceOf(buffer, from[k], from[k + 1], dictionaryLen);
    const auto [deflated, deflatedSize] = coder.deflate(piece.in(), len, dictionaryLen, last, depth);
    FUZZ_CHECK(coder.repeatBytes() <= len);
    FUZZ_CHECK(deflatedSize <= len + len / 256 + 64);  // the room the writer reserves for a band
    if (!last)                                         // ends as a sync flush does
      FUZZ_CHECK(deflatedSize >= 4 && deflated[deflatedSize - 4] == 0 && deflated[deflatedSize - 3] == 0 &&
                 deflated[deflatedSize - 2] == 0xFF && deflated[deflatedSize - 1] == 0xFF);
    checkInflates(deflated, deflatedSize, piece.bytes.get(), piece.window, piece.in(), len, last);
    // Joined, every piece refers back to all the bytes before it, as the writer's bands do; one
    // coded with less is coded again (as the writer codes a band after its trials).
    if (dictionaryLen == before) {
      joined.insert(joined.end(), deflated, deflated + deflatedSize);
    } else {
      ++recoded;
      const Piece whole = pieceOf(buffer, from[k], from[k + 1], before);
      const auto [again, againSize] = coder.deflate(whole.in(), len, before, last, depth);
      joined.insert(joined.end(), again, again + againSize);
    }
  }
  if (pieces == 1 && recoded == 0) return 0;  // the one piece was inflated as it is joined
  const uint8_t* start = buffer.data() + from[0];
  const std::size_t firstWindow = std::min(from[0], kWindow);
  checkInflates(joined.data(), joined.size(), start - firstWindow, firstWindow, start,
                buffer.size() - from[0], lastIsFinal);
  return 0;
}
