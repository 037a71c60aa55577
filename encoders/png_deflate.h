#pragma once
// A deflate coder for the PNG writer's bands: filtered photos, gradients and scaled pictures, where
// zlib's match searches cost much and find little, and text beside pictures, whose repeats are
// two pixels and longer. It codes runs (of a byte or of a pixel) and repeats of six bytes or more
// found through a hash, with one step of lazy matching, everything else as literals, in dynamic
// Huffman blocks that end where the statistics change. Its output is raw deflate data that ends on
// a byte boundary, like zlib's sync flush, so it joins the bands that zlib codes.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "support/uninitialized.h"

namespace quorvel::png_deflate {

// One per thread: it keeps its tables and output buffer from one band to the next.
class Coder {
 public:
  Coder();

  // Returns the deflate blocks of in[0..len), which may refer back into the `dictionaryLen` bytes
  // that come just before `in` in memory (at most 32 KiB are used). They end with an empty stored
  // block, or, when `last`, with the final block padded to a byte. The data stays valid until the
  // next call. `depth` is how many earlier places of the same six bytes are tried for a repeat,
  // nearest first; only the nearest is tried when it is 1. `rowBytes`, when the data are rows of
  // a picture, is their length: the same place a row before is tried at every position, as the
  // byte and the pixel before are (rows that repeat the one above, unfiltered).
  std::pair<const uint8_t*, std::size_t> deflate(const uint8_t* in, std::size_t len,
                                                 std::size_t dictionaryLen, bool last, int depth = 1,
                                                 std::size_t rowBytes = 0);

  // Bytes of the last call that were coded as repeats found through the hash (not as runs, nor
  // as repeats of the row above).
  std::size_t repeatBytes() const { return repeatBytes_; }

 private:
  std::vector<uint32_t> head_;   // per hash of six bytes: the last position seen, as base_ + position + 1
  std::vector<uint32_t> chain_;  // per position, as in head_: the one before it of the same hash
  uint32_t base_ = 0;            // positions of earlier calls are at most this
  std::size_t repeatBytes_ = 0;
  std::vector<uint16_t, UninitializedAllocator<uint16_t>> symbols_;  // of the block being gathered
  ByteBuffer out_;                                                   // grows as needed and is never cleared
};

}  // namespace quorvel::png_deflate
