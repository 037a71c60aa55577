#pragma once
// The picture the clipboard holds by promise: formats are announced at once and made only when a
// program asks for one (or all of them before the program ends).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "support/image_view.h"

namespace quorvel {

// A packed device-independent bitmap of the pixels, the clipboard's CF_DIB: BITMAPINFOHEADER (40
// bytes, BI_RGB, 24 bits) and rows bottom-up, each padded to 4 bytes. The capture's fourth byte is
// no alpha, and some programs would take a 32-bit one for it.
std::size_t dib24Size(int width, int height);
void writeDib24(const ImageView& image, uint8_t* out);

// What the owner of the clipboard can do with it while it renders everything it still owes.
class ClipboardPort {
 public:
  virtual ~ClipboardPort() = default;
  virtual bool open() = 0;
  // True while the clipboard's contents are still the ones this owner put there.
  virtual bool stillOwner() = 0;
  // Makes `format` of the picture and places it; false when that failed.
  virtual bool put(unsigned format, const ImageView& image) = 0;
  virtual void close() = 0;
};

// A copy of the picture and the formats still owed for it.
class PromisedImage {
 public:
  // Keeps a copy of `image` and owes each of `formats`.
  void hold(const ImageView& image, std::vector<unsigned> formats);
  // The clipboard has other contents now: the copy goes.
  void drop();
  bool holds() const { return !pending_.empty(); }
  bool owes(unsigned format) const;
  ImageView view() const;
  // `format` has been made and placed: it is owed no longer; the copy goes with the last one.
  void rendered(unsigned format);

  // Before the owner goes: opens the clipboard and places every format still owed, but only while
  // the contents are still ours. An owner that lost the clipboard meanwhile places nothing, since
  // SetClipboardData would add its formats to another program's contents. The copy goes in every
  // case. False when the clipboard could not be opened or a format could not be placed.
  bool renderAll(ClipboardPort& port);

 private:
  std::vector<uint8_t> pixels_;
  int width_ = 0, height_ = 0;
  std::vector<unsigned> pending_;
};

}  // namespace quorvel
