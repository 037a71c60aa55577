#pragma once
// The forms the PNG writer lays a band of rows out in, in one buffer: each row is its filter type
// byte and width * 3 bytes of RGB or of residuals.
//   plain:    every row unfiltered.
//   mixed:    rows that are mostly runs of one colour unfiltered, the others filtered with the
//             predictor whose capped residuals are smallest.
//   filtered: as mixed, with the rows of runs filtered too, by the row above where they repeat it,
//             else by the pixel to the left, which predicts runs exactly.
// The forms differ only in some rows, so the buffer is turned from one into the next in place: a
// buffer for each would be as much fresh memory again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "support/image_view.h"

namespace quorvel::png_bands {

// Bytes of one row of a band of the given width: its filter type and its samples.
inline std::size_t rowBytes(int width) {
  return std::size_t(width) * 3 + 1;
}

// One band's forms. Keeps its two rows of scratch from one band to the next.
class BandForms {
 public:
  // Writes rows [y0, y1) of `image` in the mixed form to data[0, (y1 - y0) * rowBytes) and counts
  // what judges the band. The picture and the buffer must stay until the band's last conversion.
  void writeMixed(const ImageView& image, int y0, int y1, uint8_t* data);
  // Mixed or filtered to plain.
  void toPlain();
  // Mixed to filtered.
  void toFiltered();
  // Filtered or plain back to mixed (each row with the predictor it had there).
  void toMixed();

  // Whether row y (of the picture) is mostly runs of one colour.
  bool runRow(int y) const { return runRows_[std::size_t(y - y0_)]; }
  // Bytes of pixels that repeat their left neighbour.
  std::size_t runBytes() const { return runs_; }
  // Bytes of runs in rows of runs, and of zero residuals in the other rows of the mixed form.
  std::size_t flatBytes() const { return flat_; }
  // Rows of runs that repeat the row above exactly (the filtered form makes them zeros).
  std::size_t repeatRows() const { return repeatRows_; }

 private:
  uint8_t* rowAt(int y) const { return data_ + std::size_t(y - y0_) * (n_ + 1); }
  void rgbRow(int y, uint8_t* out);  // row y of the picture as RGB, to out[0, n_)

  ImageView image_{};
  int y0_ = 0, y1_ = 0;
  uint8_t* data_ = nullptr;
  std::size_t n_ = 0;  // bytes of a row's samples
  std::vector<uint8_t> rgb_;
  uint8_t* prev_ = nullptr;
  uint8_t* cur_ = nullptr;
  std::vector<bool> runRows_;
  std::vector<uint8_t> filters_;  // of each row in the mixed form
  enum class Form { kMixed, kPlain, kFiltered } form_ = Form::kMixed;
  std::size_t runs_ = 0, flat_ = 0, repeatRows_ = 0;
};

}  // namespace quorvel::png_bands
