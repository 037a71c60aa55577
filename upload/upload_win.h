#pragma once
#include <cstddef>
#include <functional>
#include <string>

#include "support/image_view.h"

namespace quorvel {

// Uploads the picture as a PNG to the image service (WinINet, HTTP POST of one multipart part)
// and answers the stored image's address, or "" for any failure. `progress` hears the body bytes
// handed over so far and the body's total, from the calling thread.
std::u16string UploadImage(const ImageView& image,
                           const std::function<void(std::size_t sent, std::size_t total)>& progress);

}  // namespace quorvel
