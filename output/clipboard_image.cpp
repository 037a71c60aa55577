/*
 * Packs pixels into a 24-bit clipboard DIB and keeps the copy of a picture whose formats are
 * promised. hold copies the picture and records the owed formats, rendered and owes handle single
 * requests, and renderAll places the rest through a ClipboardPort. Being held depends only on the
 * owed list, so the copy goes once nothing is owed.
 */
#include "output/clipboard_image.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace quorvel {

namespace {

// Rounds up to a multiple of 4: width 5 gives 15 bytes, stored as 16.
std::size_t dibRowBytes(int width) {
  return (std::size_t(width) * 3 + 3) & ~std::size_t(3);
}

void put16(uint8_t*& p, uint16_t v) {
  for (int i = 0; i < 2; ++i) *p++ = uint8_t(v >> (8 * i));
}
void put32(uint8_t*& p, uint32_t v) {
  for (int i = 0; i < 4; ++i) *p++ = uint8_t(v >> (8 * i));
}

constexpr std::size_t kInfoHeaderBytes = 40;

}  // namespace

std::size_t dib24Size(int width, int height) {
  return kInfoHeaderBytes + dibRowBytes(width) * std::size_t(height);
}

// out must hold dib24Size(width, height) bytes. Each 4-byte source pixel gives its first three
// bytes, and the fourth is dropped.
void writeDib24(const ImageView& image, uint8_t* out) {
  const std::size_t rowBytes = dibRowBytes(image.width);
  uint8_t* p = out;
  put32(p, kInfoHeaderBytes);
  put32(p, uint32_t(image.width));
  put32(p, uint32_t(image.height));  // positive: rows bottom-up
  put16(p, 1);                       // planes
  put16(p, 24);                      // bits per pixel
  put32(p, 0);                       // BI_RGB
  put32(p, uint32_t(rowBytes * std::size_t(image.height)));
  put32(p, 0), put32(p, 0);  // no resolution
  put32(p, 0), put32(p, 0);  // no palette
  for (int y = 0; y < image.height; ++y) {
    const uint8_t* in = image.row(y);
    // A positive height means bottom-up, so source row y goes to slot height-1-y.
    uint8_t* row = p + rowBytes * std::size_t(image.height - 1 - y);
    uint8_t* o = row;
    for (int x = 0; x < image.width; ++x, in += 4, o += 3) o[0] = in[0], o[1] = in[1], o[2] = in[2];
    std::memset(o, 0, rowBytes - std::size_t(image.width) * 3);
  }
}

void PromisedImage::hold(const ImageView& image, std::vector<unsigned> formats) {
  drop();
  // The copy drops the source's stride, and view() relies on this with a stride of width*4.
  const std::size_t rowBytes = std::size_t(image.width) * 4;
  pixels_.resize(rowBytes * std::size_t(image.height));
  for (int y = 0; y < image.height; ++y)
    std::memcpy(&pixels_[rowBytes * std::size_t(y)], image.row(y), rowBytes);
  width_ = image.width;
  height_ = image.height;
  pending_ = std::move(formats);
}

void PromisedImage::drop() {
  // Swapping with an empty vector frees the memory, which clear would keep.
  std::vector<uint8_t>().swap(pixels_);
  width_ = height_ = 0;
  pending_.clear();
}

bool PromisedImage::owes(unsigned format) const {
  return std::find(pending_.begin(), pending_.end(), format) != pending_.end();
}

ImageView PromisedImage::view() const {
  return {pixels_.data(), width_, height_, width_ * 4};
}

void PromisedImage::rendered(unsigned format) {
  pending_.erase(std::remove(pending_.begin(), pending_.end(), format), pending_.end());
  if (pending_.empty()) drop();
}

bool PromisedImage::renderAll(ClipboardPort& port) {
  if (!holds()) return true;
  bool done = port.open();
  if (done) {
    if (port.stillOwner()) {
      // Loops over a copy of the list. put comes before && so a failed format does not skip the
      // ones after it.
      for (unsigned format : std::vector<unsigned>(pending_)) done = port.put(format, view()) && done;
    }
    port.close();
  }
  drop();
  return done;
}

}  // namespace quorvel
