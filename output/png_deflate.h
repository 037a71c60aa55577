#pragma once
// A deflate coder for the PNG writer's bands: filtered photos, gradients and scaled pictures, where
// zlib's match searches cost much and find little, and text whose repeats are long. It codes runs
// (of a byte or of a pixel) and repeats of eight bytes or more found through a hash, with one step
// of lazy matching, everything else as literals, in dynamic Huffman blocks. Its output is raw deflate data
// that ends on a byte boundary, like zlib's sync flush, so it joins the bands that zlib codes.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace quorvel::png_deflate {

// One per thread: it keeps its tables and output buffer from one band to the next.
class Coder {
 public:
  Coder();

  // Returns the deflate blocks of in[0..len), which may refer back into the `dictionaryLen` bytes
  // that come just before `in` in memory (at most 32 KiB are used). They end with an empty stored
  // block, or, when `last`, with the final block padded to a byte. The data stays valid until the
  // next call.
  std::pair<const uint8_t*, std::size_t> deflate(const uint8_t* in, std::size_t len,
                                                 std::size_t dictionaryLen, bool last);

 private:
  std::vector<uint32_t> head_;     // per hash of eight bytes: the last position seen, as base_ + position + 1
  uint32_t base_ = 0;              // positions of earlier calls are at most this
  std::vector<uint32_t> symbols_;  // of the block being gathered
  std::vector<uint8_t> out_;       // grows as needed and is never cleared
};

}  // namespace quorvel::png_deflate
