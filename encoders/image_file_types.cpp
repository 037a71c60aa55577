/*
 * Maps the save dialog's one-based filter position to an image format through one static table,
 * and each format to its file extension.
 */
#include "encoders/image_file_types.h"

namespace quorvel {

const std::array<ImageFileTypeEntry, 5>& saveFileTypes() {
  static const std::array<ImageFileTypeEntry, 5> types = {{
      {u"PNG", u"*.png", ImageFileType::PNG},
      {u"JPG", u"*.jpg;*.jpeg", ImageFileType::JPG},
      {u"GIF", u"*.gif", ImageFileType::GIF},
      {u"BMP", u"*.bmp", ImageFileType::BMP},
      {u"WebP", u"*.webp", ImageFileType::WebP},
  }};
  return types;
}

ImageFileType fileTypeAt(int position) {
  const auto& types = saveFileTypes();
  // Positions 1 to 5 pick types[0] to types[4]; 0, negatives and 6 give None.
  if (position < 1 || position > static_cast<int>(types.size())) return ImageFileType::None;
  return types[static_cast<std::size_t>(position - 1)].type;
}

std::u16string_view extensionOf(ImageFileType type) {
  switch (type) {
    case ImageFileType::PNG:
      return u"png";
    case ImageFileType::JPG:
      return u"jpg";
    case ImageFileType::GIF:
      return u"gif";
    case ImageFileType::BMP:
      return u"bmp";
    case ImageFileType::WebP:
      return u"webp";
    case ImageFileType::None:
      break;
  }
  // None, and any value outside the listed cases, gives an empty extension.
  return u"";
}

}  // namespace quorvel
