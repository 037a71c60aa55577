/*
 * Keeps a memory DC with a top-down 32-bit DIB section selected into it, and makes a new DIB on
 * each size change. view() and pixels() flush GDI first, so the rows they hand out (width * 4
 * bytes each) already hold the finished drawing.
 */
#include "ui/bitmap_win.h"

#include "support/dib_info_win.h"

#include "support/system_error_win.h"

namespace quorvel::ui {

void Bitmap::setSize(int width, int height) {
  // An unchanged size returns early only when a DIB exists or the size is empty, so a failed
  // creation, which resets the size to 0 x 0, is tried again on the next call.
  if (width == width_ && height == height_ && (dib_ || width == 0 || height == 0)) return;
  if (!dc_) dc_.reset(checkHandle(::CreateCompatibleDC(nullptr), "No drawing surface for the picture"));
  // The DC's first bitmap goes back in before reset frees the DIB, because GDI will not delete a
  // bitmap that is still selected.
  if (oldBitmap_) {
    ::SelectObject(dc_.get(), oldBitmap_);
    oldBitmap_ = nullptr;
  }
  dib_.reset();
  bits_ = nullptr;
  width_ = width < 0 ? 0 : width;
  height_ = height < 0 ? 0 : height;
  if (width_ == 0 || height_ == 0) return;
  const BITMAPINFO bi = topDownDibInfo(width_, height_);
  void* bits = nullptr;
  HBITMAP dib = ::CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!dib) {
    const DWORD err = ::GetLastError();
    // The size is cleared before the throw, so it matches having no DIB.
    width_ = height_ = 0;
    throwSystemError(err ? err : ERROR_NOT_ENOUGH_MEMORY);
  }
  dib_.reset(dib);
  bits_ = static_cast<uint8_t*>(bits);
  oldBitmap_ = ::SelectObject(dc_.get(), dib);
}

void Bitmap::swap(Bitmap& other) noexcept {
  std::swap(width_, other.width_);
  std::swap(height_, other.height_);
  std::swap(dc_, other.dc_);
  std::swap(dib_, other.dib_);
  std::swap(oldBitmap_, other.oldBitmap_);
  std::swap(bits_, other.bits_);
}

ImageView Bitmap::view() const {
  ::GdiFlush();
  return {bits_, width_, height_, width_ * 4};
}

WritableImageView Bitmap::pixels() {
  ::GdiFlush();
  return {bits_, width_, height_, width_ * 4};
}

}  // namespace quorvel::ui
