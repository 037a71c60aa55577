/*
 * Checks how menu component names become values: numberAfter reads the number after a prefix, and
 * languageCodeOf and languageIndex turn a language entry into a lowercase code and that code into
 * its place among seven.
 */
#include "app/menu_values.h"

#include <gtest/gtest.h>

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
  // A bare prefix, another prefix or a tail that is not digits gives no value.
  for (const auto& r : rows) EXPECT_EQ(numberAfter(r.name, r.prefix), r.value) << r.name;
  const char* langs[][2] = {{"ChkLangKo", "ko"}, {"ChkLangEn", "en"}, {"ChkLangJa", "ja"},
                            {"ChkLangRu", "ru"}, {"ChkLangIt", "it"}, {"ChkLangFr", "fr"},
                            {"ChkLangZh", "zh"}};
  // The loop index is also the expected place, so languageIndex must keep this order.
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(languageCodeOf(langs[i][0]), langs[i][1]);
    EXPECT_EQ(languageIndex(langs[i][1]), i);
  }
  EXPECT_EQ(languageIndex("de"), -1);
  EXPECT_EQ(languageIndex("KO"), -1);
}

}  // namespace
}  // namespace quorvel
