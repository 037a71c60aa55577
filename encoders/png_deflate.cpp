#include "encoders/png_deflate.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <utility>

// For each position the parse looks at three places: the byte and the pixel before it (runs) and
// the last position whose next six bytes hashed alike (or, asked for a deeper search, the last
// few, through a chain of earlier positions per position), and it waits one byte when the match
// there is longer. In filtered photos almost every short match is a coincidence that costs more
// bits than the literals it replaces, and zlib's searches spend most of their time finding those;
// hashing six bytes (two pixels) reaches only the repeats that pay (text and icons beside a
// photo, tiles and textures that come again).

namespace quorvel::png_deflate {
namespace {

constexpr std::size_t kWindow = 32768;
constexpr std::size_t kMaxMatch = 258;
constexpr std::size_t kMinRun = 3;  // deflate's shortest match
// The shortest repeat the hash finds: its key is the first six bytes, two pixels. Shorter
// repeats cost about what their literals do; with eight, the repeats of text beside pictures
// that zlib finds are missed.
constexpr std::size_t kMinRepeat = 6;
constexpr uint64_t kKeyMask = (uint64_t(1) << (8 * kMinRepeat)) - 1;
// Positions inside a repeat this long or shorter enter the hash too: text repeats in pieces
// (a glyph's row, the space beside it) that often begin inside an earlier repeat. Longer ones are
// runs of a screen's flat areas, where entering each position costs more than it finds.
constexpr std::size_t kEnterWithin = 16;
constexpr int kHashBits = 15;
constexpr uint32_t kChainMask = 0xFFFF;     // a ring of positions twice the window
constexpr std::size_t kPartSymbols = 8192;  // a Huffman block is one or more parts
constexpr int kLitLenCodes = 286, kDistCodes = 30, kLengthCodes = 19;

// ---- the format's tables ------------------------------------------------------------------

struct Tables {
  std::array<uint8_t, kMaxMatch + 1> lengthCode{};  // length -> code - 257
  std::array<uint16_t, 29> lengthBase{};
  std::array<uint8_t, 29> lengthExtra{};
  std::array<uint8_t, 512> distCode{};  // (distance - 1) < 256 directly, else 256 + ((distance - 1) >> 7)
  std::array<uint16_t, 30> distBase{};
  std::array<uint8_t, 30> distExtra{};

  Tables() {
    int length = 3;
    for (int c = 0; c < 28; ++c) {
      lengthExtra[c] = uint8_t(c < 8 ? 0 : (c - 4) / 4);
      lengthBase[c] = uint16_t(length);
      for (int k = 0; k < (1 << lengthExtra[c]); ++k) lengthCode[std::size_t(length++)] = uint8_t(c);
    }
    lengthBase[28] = 258, lengthExtra[28] = 0, lengthCode[258] = 28;  // 258 has its own code
    int distance = 1;
    for (int c = 0; c < 30; ++c) {
      distExtra[c] = uint8_t(c < 4 ? 0 : c / 2 - 1);
      distBase[c] = uint16_t(distance);
      const int count = 1 << distExtra[c];
      for (int k = 0; k < count; ++k, ++distance) {
        const int d = distance - 1;
        if (d < 256)
          distCode[std::size_t(d)] = uint8_t(c);
        else if (((d >> 7) << 7) == d)
          distCode[256 + std::size_t(d >> 7)] = uint8_t(c);
      }
    }
  }
  int distanceCode(std::size_t distance) const {
    const std::size_t d = distance - 1;
    return d < 256 ? distCode[d] : distCode[256 + (d >> 7)];
  }
};

const Tables& tables() {
  static const Tables t;
  return t;
}

// ---- Huffman codes ------------------------------------------------------------------------

// Code lengths of at most maxBits for freq[0..n); unused symbols get 0. At least two symbols
// must be used.
void buildLengths(const uint32_t* freq, int n, int maxBits, uint8_t* lengths) {
  std::array<std::pair<uint32_t, int>, kLitLenCodes> leaves;
  int used = 0;
  for (int s = 0; s < n; ++s) {
    lengths[s] = 0;
    if (freq[s]) leaves[std::size_t(used++)] = {freq[s], s};
  }
  std::sort(leaves.begin(), leaves.begin() + used);
  // Two queues: the sorted leaves and the internal nodes, which are made in order of weight.
  std::array<uint64_t, kLitLenCodes> weight;
  std::array<int, 2 * kLitLenCodes> parent;  // leaves 0..used-1, internal nodes used..
  int leaf = 0, node = 0, made = 0;
  auto take = [&]() {
    if (leaf < used && (node == made || leaves[std::size_t(leaf)].first <= weight[std::size_t(node)])) {
      const int k = leaf++;
      return std::pair<uint64_t, int>{leaves[std::size_t(k)].first, k};
    }
    const int k = node++;
    return std::pair<uint64_t, int>{weight[std::size_t(k)], used + k};
  };
  for (int k = 0; k < used - 1; ++k) {
    const auto [wa, a] = take();
    const auto [wb, b] = take();
    weight[std::size_t(made)] = wa + wb;
    parent[std::size_t(a)] = parent[std::size_t(b)] = used + made;
    ++made;
  }
  // Depths, from the root (the last node made) down.
  std::array<int, 2 * kLitLenCodes> depth;
  depth[std::size_t(used + made - 1)] = 0;
  for (int k = used + made - 2; k >= 0; --k)
    depth[std::size_t(k)] = depth[std::size_t(parent[std::size_t(k)])] + 1;
  // Count the leaves per length, move those past maxBits up to it, then take codes away from the
  // longest lengths until the code is complete again (the way miniz limits its lengths).
  std::array<int, 2 * kLitLenCodes> count{};
  for (int k = 0; k < used; ++k) ++count[std::size_t(std::min(depth[std::size_t(k)], maxBits))];
  uint32_t total = 0;
  for (int b = maxBits; b > 0; --b) total += uint32_t(count[std::size_t(b)]) << (maxBits - b);
  while (total > (1u << maxBits)) {
    --count[std::size_t(maxBits)];
    for (int b = maxBits - 1; b > 0; --b)
      if (count[std::size_t(b)]) {
        --count[std::size_t(b)];
        count[std::size_t(b) + 1] += 2;
        break;
      }
    --total;
  }
  // The most frequent symbols get the shortest codes.
  int k = used - 1;
  for (int b = 1; b <= maxBits; ++b)
    for (int c = 0; c < count[std::size_t(b)]; ++c) lengths[leaves[std::size_t(k--)].second] = uint8_t(b);
}

// Canonical codes for the lengths, bit-reversed for deflate's least-significant-bit-first order.
void buildCodes(const uint8_t* lengths, int n, uint16_t* codes) {
  std::array<uint16_t, 16> count{}, next{};
  for (int s = 0; s < n; ++s) ++count[lengths[s]];
  count[0] = 0;
  uint16_t code = 0;
  for (int b = 1; b < 16; ++b) {
    code = uint16_t((code + count[std::size_t(b - 1)]) << 1);
    next[std::size_t(b)] = code;
  }
  for (int s = 0; s < n; ++s) {
    const int len = lengths[s];
    if (!len) continue;
    uint16_t c = next[std::size_t(len)]++, reversed = 0;
    for (int b = 0; b < len; ++b, c >>= 1) reversed = uint16_t(reversed << 1 | (c & 1));
    codes[s] = reversed;
  }
}

// Makes sure at least two symbols are used, as a code of one symbol is not complete.
void keepTwo(uint32_t* freq, int n) {
  int used = 0;
  for (int s = 0; s < n; ++s) used += freq[s] != 0;
  for (int s = 0; s < n && used < 2; ++s)
    if (!freq[s]) freq[s] = 1, ++used;
}

// ---- output -------------------------------------------------------------------------------

class BitWriter {
 public:
  explicit BitWriter(ByteBuffer& out) : out_(out) {}
  // Room for `bytes` more bytes of output. The buffer only grows: zeroing it again for every band
  // would cost more than the coding.
  void reserve(std::size_t bytes) {
    if (out_.size() < at_ + bytes + 8) out_.resize(std::max(at_ + bytes + 8, out_.size() * 3 / 2));
  }
  void put(uint32_t bits, int count) {  // count <= 32
    acc_ |= uint64_t(bits) << filled_;
    filled_ += count;
    if (filled_ >= 32) {
      const uint32_t word = uint32_t(acc_);
      std::memcpy(out_.data() + at_, &word, 4);  // little-endian
      at_ += 4;
      acc_ >>= 32;
      filled_ -= 32;
    }
  }
  void alignToByte() {
    while (filled_ > 0) {
      out_[at_++] = uint8_t(acc_);
      acc_ >>= 8;
      filled_ = std::max(0, filled_ - 8);
    }
  }
  void putByte(uint8_t b) { out_[at_++] = b; }  // only when aligned
  std::size_t size() const { return at_; }

 private:
  ByteBuffer& out_;
  std::size_t at_ = 0;
  uint64_t acc_ = 0;
  int filled_ = 0;
};

// Symbols are kept in 16 bits: a literal byte as itself, a match as 256 + its length followed by
// its distance. Half the memory of a word a symbol, which is fresh for each picture.
using Symbol = uint16_t;

// How often each literal/length and distance code occurs in a stretch of symbols.
struct Counts {
  std::array<uint32_t, kLitLenCodes> litLen{};
  std::array<uint32_t, kDistCodes> dist{};

  void add(const Counts& other) {
    for (int s = 0; s < kLitLenCodes; ++s) litLen[std::size_t(s)] += other.litLen[std::size_t(s)];
    for (int s = 0; s < kDistCodes; ++s) dist[std::size_t(s)] += other.dist[std::size_t(s)];
  }
};

// The dynamic Huffman code of a block: the code lengths, the run-length coded list of them that
// the block's header carries, that list's own code, and what the block costs with it.
struct BlockCode {
  uint8_t lengths[kLitLenCodes + kDistCodes];
  int nLit = 0, nDist = 0, nLen = 0, nRuns = 0;
  std::array<std::pair<uint8_t, uint8_t>, kLitLenCodes + kDistCodes> runs;  // symbol, extra
  uint8_t lenLengths[kLengthCodes];
  uint64_t bits = 0;  // header, symbols and end of block

  static constexpr uint8_t kOrder[kLengthCodes] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                   11, 4,  12, 3, 13, 2, 14, 1, 15};

  explicit BlockCode(const Counts& used) {
    Counts counts = used;  // with the end of the block, and filled up to two symbols a code
    ++counts.litLen[256];
    keepTwo(counts.litLen.data(), kLitLenCodes);
    keepTwo(counts.dist.data(), kDistCodes);
    buildLengths(counts.litLen.data(), kLitLenCodes, 15, lengths);
    buildLengths(counts.dist.data(), kDistCodes, 15, lengths + kLitLenCodes);
    nLit = kLitLenCodes, nDist = kDistCodes;
    while (nLit > 257 && !lengths[nLit - 1]) --nLit;
    while (nDist > 1 && !lengths[kLitLenCodes + nDist - 1]) --nDist;
    // The two length lists as one sequence, with runs coded as 16 (repeat the last 3-6 times),
    // 17 (3-10 zeros) and 18 (11-138 zeros).
    uint8_t all[kLitLenCodes + kDistCodes];
    std::memcpy(all, lengths, std::size_t(nLit));
    std::memcpy(all + nLit, lengths + kLitLenCodes, std::size_t(nDist));
    const int nAll = nLit + nDist;
    std::array<uint32_t, kLengthCodes> lenFreq{};
    for (int i = 0; i < nAll;) {
      const uint8_t v = all[i];
      int run = 1;
      while (i + run < nAll && all[i + run] == v) ++run;
      i += run;
      if (v == 0) {
        while (run >= 11) {
          const int r = std::min(run, 138);
          runs[std::size_t(nRuns++)] = {18, uint8_t(r - 11)};
          run -= r;
        }
        if (run >= 3) runs[std::size_t(nRuns++)] = {17, uint8_t(run - 3)}, run = 0;
      } else {
        runs[std::size_t(nRuns++)] = {v, 0};
        --run;
        while (run >= 3) {
          const int r = std::min(run, 6);
          runs[std::size_t(nRuns++)] = {16, uint8_t(r - 3)};
          run -= r;
        }
      }
      while (run-- > 0) runs[std::size_t(nRuns++)] = {v, 0};
    }
    for (int r = 0; r < nRuns; ++r) ++lenFreq[runs[std::size_t(r)].first];
    keepTwo(lenFreq.data(), kLengthCodes);
    buildLengths(lenFreq.data(), kLengthCodes, 7, lenLengths);
    nLen = kLengthCodes;
    while (nLen > 4 && !lenLengths[kOrder[nLen - 1]]) --nLen;

    const Tables& t = tables();
    bits = 3 + 5 + 5 + 4 + 3 * uint64_t(nLen);
    for (int r = 0; r < nRuns; ++r) {
      const uint8_t s = runs[std::size_t(r)].first;
      bits += lenLengths[s] + (s == 16 ? 2 : s == 17 ? 3 : s == 18 ? 7 : 0);
    }
    bits += lengths[256];
    for (int s = 0; s < kLitLenCodes; ++s)
      bits += uint64_t(used.litLen[std::size_t(s)]) *
              (lengths[s] + (s > 256 ? t.lengthExtra[std::size_t(s - 257)] : 0));
    for (int s = 0; s < kDistCodes; ++s)
      bits += uint64_t(used.dist[std::size_t(s)]) * (lengths[kLitLenCodes + s] + t.distExtra[std::size_t(s)]);
  }
};

// About what a block of `counts` costs, in bits: their entropy, which a Huffman code comes within
// a few percent of, and a header of about four bits a code used. The extra bits of lengths and
// distances are left out, as they are the same however the symbols are split into blocks.
double estimate(const Counts& counts) {
  const auto entropy = [](const uint32_t* freq, int n, int& used) {
    double total = 0, sum = 0;
    for (int s = 0; s < n; ++s)
      if (freq[s]) {
        total += freq[s];
        sum += double(freq[s]) * std::log2(double(freq[s]));
        ++used;
      }
    return total > 0 ? total * std::log2(total) - sum : 0.0;
  };
  int used = 0;
  const double bits =
      entropy(counts.litLen.data(), kLitLenCodes, used) + entropy(counts.dist.data(), kDistCodes, used);
  return bits + 4.0 * used + 17 + 3 * kLengthCodes;
}

// Gathers the symbols of one call into blocks. The symbols come in parts of kPartSymbols; each
// part joins the block before it when one code for both costs less than a code for each, else
// that block is written and the part starts the next. Photos change their statistics where the
// picture does (sky, water, streets), and a code of their own there pays for its header.
class BlockCoder {
 public:
  // `symbols` has room for one entry per input byte, which is the most there can be (a match
  // takes two and stands for three bytes or more).
  BlockCoder(BitWriter& bits, Symbol* symbols, const uint8_t* in) : bits_(bits), symbols_(symbols), in_(in) {}

  void literal(uint8_t b) {
    symbols_[count_++] = b;
    ++partCount_;
    ++part_.litLen[b];
  }
  void match(std::size_t length, std::size_t distance) {
    const Tables& t = tables();
    symbols_[count_++] = Symbol(256 + length);
    symbols_[count_++] = Symbol(distance);
    ++partCount_;
    ++part_.litLen[257 + t.lengthCode[length]];
    ++part_.dist[std::size_t(t.distanceCode(distance))];
  }
  bool partFull() const { return partCount_ >= kPartSymbols; }

  // Ends the part, whose symbols code the input up to `end`: it joins the block or starts the next.
  void endPart(std::size_t end) {
    if (partCount_ == 0) return;
    const double alone = estimate(part_);
    if (partSymbols_ == 0) {
      block_ = part_;
      blockBits_ = alone;
    } else {
      Counts joined = block_;
      joined.add(part_);
      const double together = estimate(joined);
      if (together <= blockBits_ + alone) {
        block_ = joined;
        blockBits_ = together;
      } else {
        write(BlockCode(block_), partSymbols_, partFrom_, false);
        std::memmove(symbols_, symbols_ + partSymbols_, (count_ - partSymbols_) * sizeof(Symbol));
        count_ -= partSymbols_;
        blockFrom_ = partFrom_;
        block_ = part_;
        blockBits_ = alone;
      }
    }
    part_ = Counts{};
    partCount_ = 0;
    partSymbols_ = count_;
    partFrom_ = end;
  }

  // Writes what is left, which codes the input up to `end`.
  void finish(std::size_t end, bool final) {
    endPart(end);
    if (count_ == 0 && !final) return;
    write(BlockCode(block_), count_, end, final);
  }

 private:
  // Writes symbols_[0..count), which code in_[blockFrom_..end), as one block with `code`; stored
  // when that is smaller.
  void write(const BlockCode& code, std::size_t count, std::size_t end, bool final) {
    const uint8_t* in = in_ + blockFrom_;
    const std::size_t len = end - blockFrom_;
    const uint64_t storedBits = (len / 65535 + 1) * (3 + 7 + 32) + 8 * uint64_t(len);
    bits_.reserve(std::size_t(std::min(code.bits, storedBits) / 8) + 64);
    if (storedBits < code.bits) {
      std::size_t at = 0;
      do {
        const std::size_t n = std::min<std::size_t>(len - at, 65535);
        bits_.put(final && at + n == len ? 1 : 0, 3);
        bits_.alignToByte();
        bits_.putByte(uint8_t(n)), bits_.putByte(uint8_t(n >> 8));
        bits_.putByte(uint8_t(~n)), bits_.putByte(uint8_t(~n >> 8));
        for (std::size_t k = 0; k < n; ++k) bits_.putByte(in[at + k]);
        at += n;
      } while (at < len);
      return;
    }
    const Tables& t = tables();
    const uint8_t* lengths = code.lengths;
    uint16_t codes[kLitLenCodes + kDistCodes] = {}, lenCodes[kLengthCodes] = {};
    buildCodes(lengths, kLitLenCodes, codes);
    buildCodes(lengths + kLitLenCodes, kDistCodes, codes + kLitLenCodes);
    buildCodes(code.lenLengths, kLengthCodes, lenCodes);
    bits_.put(final ? 1 : 0, 1);
    bits_.put(2, 2);
    bits_.put(uint32_t(code.nLit - 257), 5);
    bits_.put(uint32_t(code.nDist - 1), 5);
    bits_.put(uint32_t(code.nLen - 4), 4);
    for (int i = 0; i < code.nLen; ++i) bits_.put(code.lenLengths[BlockCode::kOrder[i]], 3);
    for (int r = 0; r < code.nRuns; ++r) {
      const auto [s, extra] = code.runs[std::size_t(r)];
      bits_.put(lenCodes[s], code.lenLengths[s]);
      if (s >= 16) bits_.put(extra, s == 16 ? 2 : s == 17 ? 3 : 7);
    }
    const uint16_t* distCodes = codes + kLitLenCodes;
    const uint8_t* distLengths = lengths + kLitLenCodes;
    for (std::size_t k = 0; k < count; ++k) {
      const Symbol s = symbols_[k];
      if (s < 256) {
        bits_.put(codes[s], lengths[s]);
        continue;
      }
      const std::size_t length = s - 256u, distance = symbols_[++k];
      const int lc = t.lengthCode[length];
      bits_.put(codes[257 + lc], lengths[257 + lc]);
      bits_.put(uint32_t(length - t.lengthBase[std::size_t(lc)]), t.lengthExtra[std::size_t(lc)]);
      const int dc = t.distanceCode(distance);
      bits_.put(distCodes[dc], distLengths[dc]);
      bits_.put(uint32_t(distance - t.distBase[std::size_t(dc)]), t.distExtra[std::size_t(dc)]);
    }
    bits_.put(codes[256], lengths[256]);
  }

  BitWriter& bits_;
  Symbol* symbols_;            // of the block, then of the part
  std::size_t count_ = 0;      // entries of symbols_ in use
  std::size_t partCount_ = 0;  // symbols of the part
  const uint8_t* in_;
  Counts block_, part_;
  double blockBits_ = 0;                      // estimate(block_)
  std::size_t partSymbols_ = 0;               // where the part starts in symbols_
  std::size_t blockFrom_ = 0, partFrom_ = 0;  // where the block and the part start in in_
};

// ---- parse --------------------------------------------------------------------------------

inline uint64_t load64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

// Whether the three bytes at a and b are equal.
inline bool same3(const uint8_t* a, const uint8_t* b) {
  return ((uint32_t(a[0]) ^ b[0]) | (uint32_t(a[1]) ^ b[1]) | (uint32_t(a[2]) ^ b[2])) == 0;
}

// The hash of the kMinRepeat bytes at p (eight are read).
inline uint32_t hashKey(const uint8_t* p) {
  return uint32_t(((load64(p) & kKeyMask) * 0x9E3779B97F4A7C15ull) >> (64 - kHashBits));
}

// Whether the kMinRepeat bytes at a and b are equal (eight are read).
inline bool sameKey(const uint8_t* a, const uint8_t* b) {
  return ((load64(a) ^ load64(b)) & kKeyMask) == 0;
}

// Length of the common prefix of a and b, at most `limit`; b is before a.
inline std::size_t matchLength(const uint8_t* a, const uint8_t* b, std::size_t limit) {
  std::size_t n = 0;
  while (n + 8 <= limit) {
    const uint64_t diff = load64(a + n) ^ load64(b + n);
    if (diff) return n + std::size_t(__builtin_ctzll(diff) >> 3);
    n += 8;
  }
  while (n < limit && a[n] == b[n]) ++n;
  return n;
}

}  // namespace

Coder::Coder() : head_(std::size_t(1) << kHashBits, 0) {}

std::pair<const uint8_t*, std::size_t> Coder::deflate(const uint8_t* in, std::size_t len,
                                                      std::size_t dictionaryLen, bool last, int depth,
                                                      std::size_t rowBytes) {
  const std::size_t before = std::min(dictionaryLen, kWindow);
  const std::size_t up = rowBytes <= kWindow ? rowBytes : 0;  // the row above, within reach
  const uint8_t* base = in - before;                          // window positions count from here
  // Entries of earlier calls are told apart by base_ rather than cleared, unless the count would
  // pass 32 bits.
  if (uint64_t(base_) + before + len + 1 >= (uint64_t(1) << 32)) {
    std::fill(head_.begin(), head_.end(), 0);
    base_ = 0;
  }
  const uint32_t mark = base_;  // a slot holds mark + position + 1
  repeatBytes_ = 0;
  uint32_t* head = head_.data();
  // The chain is only kept for deeper searches, and made at the first: most pictures need none.
  if (depth > 1 && chain_.empty()) chain_.assign(kChainMask + 1, 0);
  uint32_t* chain = chain_.data();
  for (std::size_t p = 0; p + 8 <= before; ++p) {
    uint32_t& slot = head[hashKey(base + p)];
    if (depth > 1) chain[(mark + p + 1) & kChainMask] = slot;
    slot = uint32_t(mark + p + 1);
  }

  // What a literal costs, from the band's byte counts, in sixteenths of a bit: a repeat is taken
  // only where it costs less than the literals it stands for.
  std::array<uint32_t, 256> literalCost;
  {
    // Counted over a quarter of the bytes, sixteen of every sixty-four: the estimate needs no
    // more, and sixty-four is no multiple of a pixel, so every colour is counted alike.
    std::array<std::array<uint32_t, 256>, 4> counts{};
    std::size_t counted = 0;
    for (std::size_t at = 0; at < len; at += 64) {
      const std::size_t end = std::min(len, at + 16);
      std::size_t k = at;
      for (; k + 4 <= end; k += 4)
        ++counts[0][in[k]], ++counts[1][in[k + 1]], ++counts[2][in[k + 2]], ++counts[3][in[k + 3]];
      for (; k < end; ++k) ++counts[0][in[k]];
      counted += end - at;
    }
    for (int b = 0; b < 256; ++b) {
      const double c = double(counts[0][b] + counts[1][b] + counts[2][b] + counts[3][b]) + 0.5;
      literalCost[std::size_t(b)] = uint32_t(std::lround(16 * std::log2((double(counted) + 128) / c)));
    }
  }
  const Tables& t = tables();
  // A match's cost: its length and distance codes, about 10 bits together (the long repeats that
  // pass are common enough to get short codes), with their extra bits.
  const auto matchCost = [&](std::size_t length, std::size_t distance) {
    return uint32_t(
        16 * (10 + t.lengthExtra[t.lengthCode[length]] + t.distExtra[std::size_t(t.distanceCode(distance))]));
  };
  const auto literalsCost = [&](const uint8_t* p, std::size_t n) {
    uint32_t sum = 0;
    for (std::size_t k = 0; k < n; ++k) sum += literalCost[p[k]];
    return sum;
  };

  BitWriter bits(out_);
  bits.reserve(len / 4 + 1024);
  if (symbols_.size() < len + 1) symbols_.resize(len + 1);
  BlockCoder block(bits, symbols_.data(), in);
  // The match to take at position i, if any (a length of 0 for a literal); it also enters i in
  // the hash table.
  struct Choice {
    std::size_t length = 0, distance = 0;
  };
  // Inlined where it is called: a call for every byte of a photo cost a sixth of the coder's work.
  const auto choose = [&](std::size_t i) __attribute__((always_inline)) {
    const uint8_t* p = in + i;
    const std::size_t limit = std::min(kMaxMatch, len - i);
    // A run: of one byte, or of one pixel (three bytes), as unfiltered rows of a colour have.
    // Runs shorter than deflate's shortest match count as none, so the first three bytes are
    // compared at once: in filtered pictures single equal neighbours are common and would cost a
    // mispredicted branch each.
    std::size_t run = 0, runDistance = 1;
    if (limit >= kMinRun) {
      if ((i > 0 || before > 0) && same3(p, p - 1)) run = matchLength(p, p - 1, limit);
      if (run < limit && (i >= 3 || before + i >= 3) && same3(p, p - 3)) {
        const std::size_t pixels = matchLength(p, p - 3, limit);
        if (pixels > run) run = pixels, runDistance = 3;
      }
      // The row above, which a hash of the nearest place misses inside runs: a row of a pattern
      // repeats the one above, and its runs do not.
      if (up && run < limit && before + i >= up && same3(p, p - up)) {
        const std::size_t above = matchLength(p, p - up, limit);
        if (above >= kMinRepeat && above > run) run = above, runDistance = up;
      }
    }
    std::size_t repeat = 0, distance = 0;
    if (i + 8 <= len) {
      const std::size_t at = before + i;
      uint32_t& slot = head[hashKey(p)];
      // The next position's slot is wanted next more often than not (most bytes of a photo are
      // literals): the table is larger than the first-level cache, so it is fetched ahead.
      if (i + 9 <= len) __builtin_prefetch(&head[hashKey(p + 1)]);
      const uint32_t seen = slot, self = uint32_t(mark + at + 1);
      slot = self;
      if (depth > 1) chain[self & kChainMask] = seen;
      // A repeat must be longer than the run to be taken: none is where the run is as long as can be.
      // Shorter repeats than kMinRepeat are never taken, so a place whose first six bytes differ
      // is passed over at once, as in most of a photo, where the hash finds only coincidences.
      if (run < limit && seen > mark && self - seen <= kWindow) {
        if (sameKey(p, p - (self - seen))) {
          distance = self - seen;
          repeat = kMinRepeat + matchLength(p + kMinRepeat, p + kMinRepeat - distance, limit - kMinRepeat);
        }
        // Earlier positions of the same hash, nearest first, while they can still give a longer
        // match: the byte just past the best so far must agree first.
        for (uint32_t newer = seen, d = 1; int(d) < depth && repeat < limit; ++d) {
          const uint32_t older = chain[newer & kChainMask];
          if (older <= mark || older >= newer || self - older > kWindow) break;
          const std::size_t dist = self - older;
          if (p[repeat] == p[std::ptrdiff_t(repeat) - std::ptrdiff_t(dist)]) {
            const std::size_t l = matchLength(p, p - dist, limit);
            if (l > repeat) repeat = l, distance = dist;
          }
          newer = older;
        }
      }
    }
    if (repeat >= kMinRepeat && repeat > run &&
        (repeat >= 32 ||
         matchCost(repeat, distance) <
             (run >= kMinRun ? matchCost(run, runDistance) + literalsCost(p + run, repeat - run)
                             : literalsCost(p, repeat))))
      return Choice{repeat, distance};
    if (run >= kMinRun) return Choice{run, runDistance};
    return Choice{};
  };

  std::size_t i = 0;
  Choice here = len > 0 ? choose(0) : Choice{};
  while (i < len) {
    if (here.length > 0 && i + 1 < len) {
      // One step of lazy matching: a match that starts a byte later and is longer by more than
      // that byte wins.
      const Choice next = choose(i + 1);
      if (next.length > here.length + 1) {
        block.literal(in[i]);
        ++i;
        here = next;
        if (block.partFull()) block.endPart(i);
        continue;
      }
    }
    if (here.length > 0) {
      if (here.distance != 1 && here.distance != 3 && here.distance != up) repeatBytes_ += here.length;
      block.match(here.length, here.distance);
      if (here.length <= kEnterWithin) {
        for (std::size_t k = i + 1; k < i + here.length && k + 8 <= len; ++k) {
          uint32_t& slot = head[hashKey(in + k)];
          const uint32_t self = uint32_t(mark + before + k + 1);
          if (depth > 1) chain[self & kChainMask] = slot;
          slot = self;
        }
      }
      i += here.length;
    } else {
      block.literal(in[i]);
      ++i;
    }
    if (block.partFull()) block.endPart(i);
    if (i < len) here = choose(i);
  }
  block.finish(len, last);
  if (!last) {  // an empty stored block, as zlib's sync flush ends
    bits.reserve(8);
    bits.put(0, 3);
    bits.alignToByte();
    bits.putByte(0), bits.putByte(0), bits.putByte(0xFF), bits.putByte(0xFF);
  } else {
    bits.alignToByte();
  }
  base_ = uint32_t(mark + before + len + 1);
  return {out_.data(), bits.size()};
}

}  // namespace quorvel::png_deflate
