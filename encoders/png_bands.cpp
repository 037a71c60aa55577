#include "encoders/png_bands.h"

#include <cstring>
#include <utility>

#include "encoders/png_rows.h"

namespace quorvel::png_bands {
namespace {

using namespace png_rows;

// Filters one row into out[0] (the filter type) and out[1..n] with the predictor whose residuals
// are smallest by their capped sizes.
void filterRow(const uint8_t* prev, const uint8_t* cur, std::size_t n, uint8_t* out) {
  uint32_t cost[5];
  filterCosts(prev, cur, n, cost);
  Filter best = kNone;
  for (int f = kSub; f <= kPaeth; ++f)
    if (cost[f] < cost[best]) best = Filter(f);
  out[0] = best;
  applyFilter(best, prev, cur, n, out + 1);
}

}  // namespace

void BandForms::rgbRow(int y, uint8_t* out) {
  toRgb(image_.row(y), std::size_t(image_.width), cur_);  // its slack must not run into the next row
  std::memcpy(out, cur_, n_);
}

void BandForms::writeMixed(const ImageView& image, int y0, int y1, uint8_t* data) {
  image_ = image, y0_ = y0, y1_ = y1, data_ = data;
  const std::size_t width = std::size_t(image.width);
  n_ = width * 3;
  rgb_.assign(2 * (n_ + kSlack), 0);  // two rows, each with the slack toRgb needs
  prev_ = rgb_.data();
  cur_ = rgb_.data() + n_ + kSlack;
  runRows_.assign(std::size_t(y1 - y0), false);
  filters_.assign(std::size_t(y1 - y0), kNone);
  runs_ = flat_ = repeatRows_ = 0;
  if (y0 > 0) toRgb(image.row(y0 - 1), width, prev_);
  for (int y = y0; y < y1; ++y) {
    uint8_t* out = rowAt(y);
    toRgb(image.row(y), width, cur_);
    const std::size_t rowRuns = 3 * runPixels(image.row(y), width);
    runs_ += rowRuns;
    if (rowRuns * 10 >= n_ * 9) {
      runRows_[std::size_t(y - y0)] = true;
      if (y > 0 && std::memcmp(prev_, cur_, n_) == 0) ++repeatRows_;
      out[0] = kNone;
      std::memcpy(out + 1, cur_, n_);
      flat_ += rowRuns;
    } else {
      filterRow(prev_, cur_, n_, out);
      filters_[std::size_t(y - y0)] = out[0];
      flat_ += countZeros(out + 1, n_);
    }
    std::swap(prev_, cur_);
  }
  form_ = Form::kMixed;
}

void BandForms::toPlain() {
  for (int y = y0_; y < y1_; ++y) {
    uint8_t* out = rowAt(y);
    if (out[0] == kNone) continue;
    out[0] = kNone;
    rgbRow(y, out + 1);
  }
  form_ = Form::kPlain;
}

// From the bottom up, so that the row above a row of runs is still unfiltered when it is needed.
void BandForms::toFiltered() {
  const std::size_t width = std::size_t(image_.width);
  uint8_t* const rowCopy = cur_;
  for (int y = y1_ - 1; y >= y0_; --y) {
    if (!runRow(y)) continue;
    uint8_t* out = rowAt(y);
    std::memcpy(rowCopy, out + 1, n_);
    if (y > y0_ && runRow(y - 1)) {
      std::memcpy(prev_, out + 1 - (n_ + 1), n_);  // the row above, unfiltered in the mixed form
    } else if (y > 0) {
      toRgb(image_.row(y - 1), width, prev_);
    } else {
      std::memset(prev_, 0, n_);
    }
    out[0] = std::memcmp(prev_, rowCopy, n_) == 0 ? kUp : kSub;
    applyFilter(Filter(out[0]), prev_, rowCopy, n_, out + 1);
  }
  form_ = Form::kFiltered;
}

void BandForms::toMixed() {
  if (form_ == Form::kFiltered) {  // the rows of runs unfiltered again
    for (int y = y0_; y < y1_; ++y) {
      if (!runRow(y)) continue;
      uint8_t* out = rowAt(y);
      out[0] = kNone;
      rgbRow(y, out + 1);
    }
  } else if (form_ == Form::kPlain) {
    // The other rows filtered again, as they were, from the bottom up: the row above a row is
    // still unfiltered when it is needed.
    uint8_t* const rowCopy = cur_;
    for (int y = y1_ - 1; y >= y0_; --y) {
      if (runRow(y)) continue;
      uint8_t* out = rowAt(y);
      std::memcpy(rowCopy, out + 1, n_);
      const uint8_t* above = prev_;
      if (y > y0_)
        above = out - n_;  // the row above's samples, unfiltered
      else if (y > 0)
        toRgb(image_.row(y - 1), std::size_t(image_.width), prev_);
      else
        std::memset(prev_, 0, n_);
      out[0] = filters_[std::size_t(y - y0_)];
      applyFilter(Filter(out[0]), above, rowCopy, n_, out + 1);
    }
  }
  form_ = Form::kMixed;
}

}  // namespace quorvel::png_bands
