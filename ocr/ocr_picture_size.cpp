#include "ocr/ocr_picture_size.h"

#include <algorithm>
#include <climits>

namespace quorvel {

OcrPictureSize ocrPictureSize(int width, int height, std::uint32_t maxDimension) {
  if (width <= 0 || height <= 0) return {width, height};
  const long long limit = std::clamp<long long>(maxDimension, 1, INT_MAX);
  const long long longer = std::max(width, height), shorter = std::min(width, height);
  if (longer * kOcrEnlargement <= limit) return {width * kOcrEnlargement, height * kOcrEnlargement};
  // The longer side becomes the limit; the shorter one keeps the shape, to the nearest pixel (never
  // above the limit, since it is not longer than the longer side).
  const int fitted = static_cast<int>(std::max<long long>((shorter * limit * 2 + longer) / (longer * 2), 1));
  const int longSide = static_cast<int>(limit);
  return width >= height ? OcrPictureSize{longSide, fitted} : OcrPictureSize{fitted, longSide};
}

}  // namespace quorvel
