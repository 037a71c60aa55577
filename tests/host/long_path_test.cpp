/*
 * Checks longPathForm against a table. Paths that fit the ordinary length, paths already prefixed,
 * relative paths and drive-relative paths come back as given. Longer drive and share paths are
 * normalised and given the extended prefix, with UNC for shares; normalising turns slashes round,
 * resolves dot segments and cannot climb above the root.
 */
#include "support/long_path.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvel {
namespace {

// Copies each UTF-16 unit into a char so that a failing row's path can be printed; all test paths
// are ASCII.
std::string narrow(const std::u16string& s) {
  return std::string(s.begin(), s.end());
}

TEST(LongPath, OnlyPathsTooLongForTheOrdinaryFormChange) {
  const std::u16string deep = u"C:\\" + std::u16string(200, u'd') + u"\\" + std::u16string(60, u'e');
  const std::u16string share = u"\\\\server\\share\\" + std::u16string(250, u's');
  struct Row {
    std::u16string path, expected;
  } rows[] = {
      {u"C:\\shots\\Q-001.png", u"C:\\shots\\Q-001.png"},
      {std::u16string(u"C:\\") + std::u16string(256, u'a'),
       std::u16string(u"C:\\") + std::u16string(256, u'a')},
      {std::u16string(u"C:\\") + std::u16string(257, u'a'),
       std::u16string(u"\\\\?\\C:\\") + std::u16string(257, u'a')},
      {deep, u"\\\\?\\" + deep},
      {u"c:/" + std::u16string(200, u'd') + u"//./" + std::u16string(60, u'e') + u"/../f\\",
       u"\\\\?\\c:\\" + std::u16string(200, u'd') + u"\\f"},
      {u"C:\\..\\..\\" + std::u16string(260, u'x'), u"\\\\?\\C:\\" + std::u16string(260, u'x')},
      {share, u"\\\\?\\UNC\\server\\share\\" + std::u16string(250, u's')},
      {u"\\\\server\\share\\..\\..\\" + std::u16string(250, u's'),
       u"\\\\?\\UNC\\server\\share\\" + std::u16string(250, u's')},
      {u"\\\\?\\C:\\" + std::u16string(300, u'l'), u"\\\\?\\C:\\" + std::u16string(300, u'l')},
      {u"relative\\" + std::u16string(300, u'r'), u"relative\\" + std::u16string(300, u'r')},
      {u"E:" + std::u16string(300, u'r'), u"E:" + std::u16string(300, u'r')},
  };
  for (const Row& row : rows) EXPECT_EQ(longPathForm(row.path), row.expected) << narrow(row.path);
}

}  // namespace
}  // namespace quorvel
