#include "app/menu_values.h"

#include <gtest/gtest.h>

#include <climits>

namespace quorvel {
namespace {

TEST(MenuValues, ValueComesFromTheEndOfTheComponentName) {
  struct Row {
    const char* name;
    const char* prefix;
    std::optional<int> value;
  } rows[] = {
      {"ChkAppend1", "ChkAppend", 1},
      {"ChkAppend3", "ChkAppend", 3},
      {"ChkSound2", "ChkSound", 2},
      {"ChkRecLimit0", "ChkRecLimit", 0},
      {"ChkRecLimit30", "ChkRecLimit", 30},
      {"ChkRecLimit240", "ChkRecLimit", 240},
      {"ChkRecLimit", "ChkRecLimit", std::nullopt},
      {"ChkMouse", "ChkSound", std::nullopt},
      {"ChkSoundX", "ChkSound", std::nullopt},
  };
  for (const auto& r : rows) EXPECT_EQ(numberAfter(r.name, r.prefix), r.value) << r.name;
  const char* langs[][2] = {{"ChkLangKo", "ko"}, {"ChkLangEn", "en"}, {"ChkLangJa", "ja"},
                            {"ChkLangRu", "ru"}, {"ChkLangIt", "it"}, {"ChkLangFr", "fr"},
                            {"ChkLangZh", "zh"}};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(languageCodeOf(langs[i][0]), langs[i][1]);
    EXPECT_EQ(languageIndex(langs[i][1]), i);
  }
  EXPECT_EQ(languageIndex("de"), -1);
  EXPECT_EQ(languageIndex("KO"), -1);
}

TEST(MenuValues, StoredIndexOutsideThePickerFallsBack) {
  struct Row {
    int stored;
    std::size_t count;
    int fallback, expected;
  } rows[] = {
      {0, 7, 0, 0},   {6, 7, 0, 6},        {7, 7, 0, 0}, {99, 7, 0, 0}, {-1, 7, 0, 0}, {10, 11, 0, 10},
      {11, 11, 0, 0}, {INT_MIN, 11, 0, 0}, {4, 5, 1, 4}, {5, 5, 1, 1},  {0, 0, 0, 0},
  };
  for (const auto& r : rows)
    EXPECT_EQ(storedIndexOr(r.stored, r.count, r.fallback), r.expected) << r.stored << " of " << r.count;
}

}  // namespace
}  // namespace quorvel
