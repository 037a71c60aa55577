/*
 * Checks the settings table kAll and the indexOr helper that guards stored list indexes.
 */
#include "support/settings.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>

namespace quorvel::settings {
namespace {

TEST(SettingsTable, EveryValueHasOneNameAndADefaultInItsRange) {
  std::set<std::u16string_view> names;
  for (const Entry& e : kAll) EXPECT_TRUE(names.insert(e.name).second) << "a name twice in the table";
  // The names the settings key has always held, every one of them in the table.
  for (const char16_t* name :
       {u"area",         u"saveto",      u"jpeg_quality",  u"webp_quality", u"language_ocr", u"language",
        u"path",         u"audio",       u"mouse",         u"ffmpeg_log",   u"append",       u"sound",
        u"record_limit", u"left",        u"top",           u"width",        u"height",       u"width_1",
        u"height_1",     u"width_2",     u"height_2",      u"width_3",      u"height_3",     u"hotkey",
        u"markup",       u"markup_tool", u"markup_colour", u"markup_width"})
    EXPECT_TRUE(names.count(name)) << std::string(name, name + std::u16string_view(name).size());
  // With the uniqueness check above, this count means the table holds the 28 listed names and no
  // other.
  EXPECT_EQ(names.size(), 28u);
  // Each list-valued setting's default must be a valid position from 0 to count - 1 in its own
  // list.
  for (const Index& i : {area, saveTo, jpegQuality, webpQuality, markupTool, markupColour, markupWidth}) {
    EXPECT_GE(i.fallback, 0);
    EXPECT_LT(i.fallback, i.count);
  }
  EXPECT_FALSE(markup.fallback) << "the editor is off until the user turns it on";
}

TEST(SettingsTable, StoredIndexOutsideItsListFallsBack) {
  struct Row {
    int stored;
    std::size_t count;
    int fallback, expected;
  } rows[] = {
      {0, 7, 0, 0},   {6, 7, 0, 6},        {7, 7, 0, 0}, {99, 7, 0, 0}, {-1, 7, 0, 0}, {10, 11, 0, 10},
      {11, 11, 0, 0}, {INT_MIN, 11, 0, 0}, {4, 5, 1, 4}, {5, 5, 1, 1},  {0, 0, 0, 0},
  };
  // indexOr keeps a stored value only in 0 to count - 1: 6 of 7 stays, while 7 of 7, -1 and
  // INT_MIN fall back. With count 0 nothing is in range, so the fallback comes back even though it
  // is not a valid index itself.
  for (const auto& r : rows)
    EXPECT_EQ(indexOr(r.stored, r.count, r.fallback), r.expected) << r.stored << " of " << r.count;
}

}  // namespace
}  // namespace quorvel::settings
