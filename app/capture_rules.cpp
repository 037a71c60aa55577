#include "app/capture_rules.h"

#include "support/strings.h"

namespace quorvel {

ImageFileType imageFileTypeOf(int destination) {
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

bool isRefusedPair(int mode, int destination) {
  if (mode == cmColorPicker) return false;
  if (destination == dsMP4 && mode != cmFullScreen && mode != cmArea) return true;
  return destination == dsFloating && mode == cmWebPage;
}

bool opensMarkup(int mode, int destination, bool markupOn) {
  return markupOn && mode >= cmFullScreen && mode <= cmWebPage && destination >= dsPNG &&
         destination <= dsFloating && destination != dsMP4;
}

int storedMode(int mode) {
  return mode >= 0 && mode < 4 ? mode : 0;
}

int qualityFromText(std::u16string_view text) {
  return parseDecimal(text).value_or(90);
}

}  // namespace quorvel
