#pragma once
// How large a capture is handed to the OCR engine.
#include <cstdint>

namespace quorvel {

// The engine reads small print better from a larger picture: three times each way.
inline constexpr int kOcrEnlargement = 3;

struct OcrPictureSize {
  int width = 0, height = 0;
  friend bool operator==(const OcrPictureSize&, const OcrPictureSize&) = default;
};

// The size a `width` x `height` capture is scaled to for an engine that refuses a picture whose
// width or height exceeds `maxDimension`: three times each way when that fits, otherwise the
// largest size of the same shape whose longer side is exactly the limit (less than three times,
// and smaller than the capture when the capture itself exceeds the limit). A side never becomes
// 0. A capture without pixels comes back unchanged; a limit of 0 counts as 1.
OcrPictureSize ocrPictureSize(int width, int height, std::uint32_t maxDimension);

}  // namespace quorvel
