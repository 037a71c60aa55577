#pragma once
#include <array>
#include <string_view>

namespace quorvel {

// The image formats a picture can be saved in.
enum class ImageFileType { None, PNG, JPG, GIF, BMP, WebP };

// One entry of a save dialog's file-type list.
struct ImageFileTypeEntry {
  std::u16string_view name;  // what the list shows
  std::u16string_view mask;  // the dialog's filter: one pattern or several separated by ';'
  ImageFileType type;
};

// The file-type list of the save dialog, in its order: PNG, JPG, GIF, BMP, WebP.
const std::array<ImageFileTypeEntry, 5>& saveFileTypes();

// The format of the entry at `position` (from 1, as the dialog counts); None outside the list.
// The position decides the format, never the extension of the name the user typed.
ImageFileType fileTypeAt(int position);

// The extension a file of the format is named with ("png", "jpg" ...; "" for None).
std::u16string_view extensionOf(ImageFileType type);

}  // namespace quorvel
