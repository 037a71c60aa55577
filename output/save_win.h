#pragma once
#include <string>

#include "encoders/image_file_types.h"
#include "ui/bitmap_win.h"

namespace quorvel {

// One captured bitmap to one output. The file writers create or replace `fileName` whole (a
// failure leaves whatever was there before, never a partial file) and raise quorvel::Error with
// the system's text; they show nothing themselves.

// 8-bit RGB PNG.
void BitmapToPNGFile(const ui::Bitmap& bitmap, const std::wstring& fileName);
// Colour baseline JPEG; `quality` on the usual 1..100 scale (clamped).
void BitmapToJPGFile(const ui::Bitmap& bitmap, const std::wstring& fileName, int quality);
// Single-image GIF: at most 256 colours from the image itself, dithered when it has more.
void BitmapToGIFFile(const ui::Bitmap& bitmap, const std::wstring& fileName);
// BMP of the pixels as they are, 32 bits per pixel.
void BitmapToBMPFile(const ui::Bitmap& bitmap, const std::wstring& fileName);
// WebP through libwebp.dll beside the program, loaded for this call only; `quality` 0..100.
// A missing or unusable library is an error that names the cause, and no file is written.
void BitmapToWebPFile(const ui::Bitmap& bitmap, const std::wstring& fileName, int quality);

// The one way from a format to its writer: the bitmap in `type` (None writes nothing); `quality`
// is for JPG and WebP.
void BitmapToImageFile(const ui::Bitmap& bitmap, const std::wstring& fileName, ImageFileType type,
                       int quality);

// Prints the bitmap alone on one page of the default printer, without a dialog, as a job named
// `documentName`: each screen pixel as a whole number of printer dots while that fits the
// printable area, otherwise as large as it is on screen or as fits (printSize). The job is ended
// on every path; errors are raised after that.
void BitmapToPrinter(const ui::Bitmap& bitmap, int pixelsPerInch, const std::wstring& documentName);

// Replace the clipboard's contents with the image (a device-independent bitmap and PNG) or
// with Unicode text. They never raise: when the clipboard cannot be used, typically because
// another program holds it open, they say so in one message box and return.
void BitmapToClipboard(const ui::Bitmap& bitmap);
// The same without the notice: false when the clipboard could not be used.
// The image's formats are announced at once and made when a program asks for one, from a copy
// of the pixels that the program keeps until other contents replace it.
bool PutBitmapOnClipboard(const ui::Bitmap& bitmap);
// Places every format of the image still owed on the clipboard, so that it outlives the program,
// and lets the copy go. Call it on the user-interface thread before the program ends.
void HandOverClipboard();
void TextToClipboard(const std::wstring& text);

}  // namespace quorvel
