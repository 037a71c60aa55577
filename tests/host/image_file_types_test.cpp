/*
 * Checks the save dialog's list of five image types (name, file mask and format, in order) and
 * fileTypeAt, which maps a position counted from 1 to a format and returns None outside 1 to 5.
 */
#include "encoders/image_file_types.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvel {
namespace {

// Each UTF-16 unit is truncated to a char, which is enough for the ASCII names and masks compared
// here.
std::string narrow(std::u16string_view s) {
  return std::string(s.begin(), s.end());
}

TEST(ImageFileTypes, TheSaveDialogListsFiveTypesInOrder) {
  struct Row {
    const char* name;
    const char* mask;
    ImageFileType type;
  } rows[] = {
      {"PNG", "*.png", ImageFileType::PNG},    {"JPG", "*.jpg;*.jpeg", ImageFileType::JPG},
      {"GIF", "*.gif", ImageFileType::GIF},    {"BMP", "*.bmp", ImageFileType::BMP},
      {"WebP", "*.webp", ImageFileType::WebP},
  };
  const auto& types = saveFileTypes();
  // The size is checked first, so the loop below never reads past the shorter list.
  ASSERT_EQ(types.size(), std::size(rows));
  for (std::size_t i = 0; i < types.size(); ++i) {
    EXPECT_EQ(narrow(types[i].name), rows[i].name) << "entry " << i + 1;
    EXPECT_EQ(narrow(types[i].mask), rows[i].mask) << "entry " << i + 1;
    EXPECT_EQ(types[i].type, rows[i].type) << "entry " << i + 1;
  }
}

TEST(ImageFileTypes, ThePositionFromOneChoosesTheFormat) {
  struct Row {
    int position;
    ImageFileType type;
  } rows[] = {
      {1, ImageFileType::PNG},  {2, ImageFileType::JPG},  {3, ImageFileType::GIF},  {4, ImageFileType::BMP},
      {5, ImageFileType::WebP}, {0, ImageFileType::None}, {6, ImageFileType::None}, {-1, ImageFileType::None},
  };
  // 0, 6 and -1 lie outside the list and must give None.
  for (const auto& r : rows) EXPECT_EQ(fileTypeAt(r.position), r.type) << "position " << r.position;
}

}  // namespace
}  // namespace quorvel
