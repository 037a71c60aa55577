#pragma once
#include "ui/bitmap_win.h"

namespace quorvel {

// The bitmap scaled to `width` x `height` (larger or smaller) by the imaging component's scaler in
// its Fant mode. Raises quorvel::Error with the system's text.
ui::Bitmap scaleFant(const ui::Bitmap& bitmap, int width, int height);

}  // namespace quorvel
