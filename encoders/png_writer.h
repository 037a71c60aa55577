#pragma once
#include <cstdint>
#include <vector>

#include "support/image_view.h"
#include "support/row_gate.h"

namespace quorvel {

// Encodes 32-bit BGRx pixels (the fourth byte is ignored) as a PNG file image: 8-bit truecolour
// (colour type 2) without alpha and without interlacing. Throws Error for an empty image, which
// PNG cannot hold.
std::vector<uint8_t> encodePng(const ImageView& image);
// The same on at most `threads` threads (0: one for each core the process may run on).
std::vector<uint8_t> encodePng(const ImageView& image, int threads);
// The same while the image's rows are still arriving from the top: each band of rows is taken
// once `rows` has them, so the encoding keeps pace with the copy. The file is the same as from
// the whole image. Throws the gate's Error when its writer gives up.
std::vector<uint8_t> encodePng(const ImageView& image, int threads, const RowGate& rows);

// How the writer lays out a band of rows. Flat bands are plain; the others are mixed or filtered,
// whichever makes samples of the band smaller.
enum class PngBandCoding {
  kPlain,     // rows unfiltered: text and interface, which repeat exactly
  kMixed,     // rows of runs unfiltered, the others filtered: text beside pictures
  kFiltered,  // every row filtered, for our coder of runs, long repeats and literals: photos
};

// The coding encodePng chooses for each of its bands of `image`, top to bottom.
std::vector<PngBandCoding> pngBandCodings(const ImageView& image);

}  // namespace quorvel
