#pragma once
#include "ui/bitmap_win.h"

namespace quorvel {

// The bitmap enlarged `factor` times in each direction by the imaging component's scaler in its
// Fant mode. Raises quorvel::Error with the system's text.
ui::Bitmap enlargeFant(const ui::Bitmap& bitmap, int factor);

}  // namespace quorvel
