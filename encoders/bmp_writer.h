#pragma once
#include <cstdint>
#include <vector>

#include "support/image_view.h"

namespace quorvel {

// A Windows BMP file image of the pixels (BITMAPFILEHEADER and BITMAPINFOHEADER, BI_RGB, rows
// bottom-up, 96 dpi). Both throw Error for an empty image or one whose file would pass 4 GiB.

// 32 bits per pixel. The fourth byte of a capture means nothing, but browsers, ImageMagick and
// GIMP read any non-zero fourth byte of such a file as alpha; so every fourth byte is written as
// 255 and the picture opens opaque everywhere.
std::vector<uint8_t> encodeBmp(const ImageView& image);

// 24 bits per pixel from top-down rows of blue, green, red bytes.
std::vector<uint8_t> encodeBmp24(const uint8_t* bgr, int width, int height, int stride);

}  // namespace quorvel
