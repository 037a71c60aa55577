/*
 * Writes a captured bitmap to a file in the chosen format. Each writer here encodes the whole
 * bitmap view into memory and passes the bytes to writeFileReplacing. BitmapToImageFile chooses
 * the writer by format and passes `quality` only to the JPG and WebP writers.
 */
#include "output/save_win.h"

#include "encoders/bmp_writer.h"
#include "encoders/gif_writer.h"
#include "encoders/png_writer.h"
#include "support/file_write_win.h"

namespace quorvel {

namespace {
void writeBytes(const std::wstring& fileName, const std::vector<uint8_t>& bytes) {
  writeFileReplacing(fileName, bytes.data(), bytes.size());
}
}  // namespace

void BitmapToPNGFile(const ui::Bitmap& bitmap, const std::wstring& fileName) {
  // The encoding is finished before the file is opened, so an encoder that throws leaves the old
  // file untouched.
  writeBytes(fileName, encodePng(bitmap.view()));
}

void BitmapToGIFFile(const ui::Bitmap& bitmap, const std::wstring& fileName) {
  writeBytes(fileName, encodeGif(bitmap.view()));
}

void BitmapToBMPFile(const ui::Bitmap& bitmap, const std::wstring& fileName) {
  writeBytes(fileName, encodeBmp(bitmap.view()));
}

void BitmapToImageFile(const ui::Bitmap& bitmap, const std::wstring& fileName, ImageFileType type,
                       int quality) {
  switch (type) {
    case ImageFileType::PNG:
      BitmapToPNGFile(bitmap, fileName);
      break;
    case ImageFileType::JPG:
      BitmapToJPGFile(bitmap, fileName, quality);
      break;
    case ImageFileType::GIF:
      BitmapToGIFFile(bitmap, fileName);
      break;
    case ImageFileType::BMP:
      BitmapToBMPFile(bitmap, fileName);
      break;
    case ImageFileType::WebP:
      BitmapToWebPFile(bitmap, fileName, quality);
      break;
    // None writes nothing and raises no error.
    case ImageFileType::None:
      break;
  }
}

}  // namespace quorvel
