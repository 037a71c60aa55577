/*
 * Turns picker indexes into capture modes and destinations, and decides which combinations the
 * capture path takes: refused pairs, whether the mark-up editor opens, and whether a PNG is
 * encoded during the screen copy.
 */
#include "app/capture_rules.h"

#include "support/strings.h"

namespace quorvel {

std::optional<CaptureMode> captureModeAt(int index) {
  // An index outside the list, such as -1, gives none, and callers pick their own default.
  if (index < 0 || index >= kCaptureModes) return std::nullopt;
  return static_cast<CaptureMode>(index);
}

std::optional<Destination> destinationAt(int index) {
  if (index < 0 || index >= kDestinations) return std::nullopt;
  return static_cast<Destination>(index);
}

ImageFileType imageFileTypeOf(Destination destination) {
  switch (destination) {
    case dsPNG:
      return ImageFileType::PNG;
    case dsJPG:
      return ImageFileType::JPG;
    case dsGIF:
      return ImageFileType::GIF;
    case dsBMP:
      return ImageFileType::BMP;
    case dsWebP:
      return ImageFileType::WebP;
    default:
      return ImageFileType::None;
  }
}

bool isRefusedPair(CaptureMode mode, Destination destination) {
  if (mode == cmColorPicker) return false;
  // Cases are tried in order: a drag recorded to MP4 is refused here, a web page to the floating
  // window on the next line.
  if (destination == dsMP4 && mode != cmFullScreen && mode != cmArea) return true;
  return destination == dsFloating && mode == cmWebPage;
}

bool opensMarkup(CaptureMode mode, Destination destination, bool markupOn) {
  return markupOn && mode != cmColorPicker && destination != dsMP4;
}

bool encodesWhileCopying(CaptureMode mode, Destination destination, bool markupOn) {
  const bool screenCopy =
      mode == cmFullScreen || mode == cmArea || mode == cmActiveWindow || mode == cmWindowControl;
  // Excluded when the editor opens, because the editor changes the pixels after the copy that the
  // PNG would have read.
  return screenCopy && destination == dsPNG && !opensMarkup(mode, destination, markupOn);
}

int storedMode(CaptureMode mode) {
  const int index = indexOf(mode);
  // cmWebPage (index 5) is stored as 0, full screen; indexes 0 to 3 are kept.
  return index < 4 ? index : 0;
}

int qualityFromText(std::u16string_view text) {
  // Text that gives no number, such as "abc", yields 90.
  return parseDecimal(text).value_or(90);
}

}  // namespace quorvel
