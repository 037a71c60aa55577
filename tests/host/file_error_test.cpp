#include "support/file_error.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvel {
namespace {

TEST(FileError, ThePathFollowsOnALineOfItsOwnUnlessTheTextNamesIt) {
  const std::string path = "C:\\Users\\me\\Desktop\\Q-001.png";
  struct Row {
    std::string message, path, expected;
  } rows[] = {
      {"Access is denied.", path, "Access is denied.\r\n" + path},
      {"The file C:\\Users\\me\\Desktop\\Q-001.png is in use.", path,
       "The file C:\\Users\\me\\Desktop\\Q-001.png is in use."},
      // The file system compares names without case.
      {"Cannot open c:\\users\\ME\\desktop\\q-001.PNG", path,
       "Cannot open c:\\users\\ME\\desktop\\q-001.PNG"},
      // Only the file's name, or the folder alone, does not say which file.
      {"Q-001.png is locked.", path, "Q-001.png is locked.\r\n" + path},
      {"C:\\Users\\me\\Desktop is full.", path, "C:\\Users\\me\\Desktop is full.\r\n" + path},
      // Letters beyond ASCII are kept exactly.
      {"액세스가 거부되었습니다.", "C:\\캡쳐\\Q-001.png", "액세스가 거부되었습니다.\r\nC:\\캡쳐\\Q-001.png"},
      {"", path, path},
      {"Access is denied.", "", "Access is denied."},
  };
  for (const Row& r : rows) EXPECT_EQ(namingFile(r.message, r.path), r.expected) << r.message;
}

}  // namespace
}  // namespace quorvel
