/*
 * Builds the text file's content by appending CR LF after each recognised line.
 */
#include "ocr/ocr_text.h"

namespace quorvel {

std::u16string joinTextLines(const std::vector<std::u16string>& lines) {
  std::u16string text;
  for (const std::u16string& line : lines) {
    text += line;
    text += u"\r\n";
  }
  return text;
}

}  // namespace quorvel
