/*
 * Tests clampSpinValue, which pins a number into an inclusive range, and spinValueOf, which reads
 * spin-box text as a signed decimal.
 */
#include "ui/spin_value.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvel::ui {
namespace {

TEST(SpinValue, ClampsIntoTheRangeAndReadsWhatIsNotANumberAsTheFallback) {
  EXPECT_EQ(clampSpinValue(20000, 64, 9999), 9999);
  EXPECT_EQ(clampSpinValue(9999, 64, 9999), 9999);
  EXPECT_EQ(clampSpinValue(64, 64, 9999), 64);
  EXPECT_EQ(clampSpinValue(63, 64, 9999), 64);
  EXPECT_EQ(clampSpinValue(-5, 64, 9999), 64);
  struct Row {
    std::u16string text;
    int want;
  };
  // spinValueOf does not clamp, so 20000 and -5 come back as written. Spaces around the number and
  // a sign are allowed, while stray characters, inner spaces and values beyond int give the
  // fallback.
  const Row rows[] = {
      {u"800", 800},         {u"20000", 20000}, {u" 640 ", 640}, {u"+12", 12}, {u"-5", -5},
      {u"abc", 64},          {u"", 64},         {u"12a", 64},    {u"1 2", 64}, {u"99999999999", 64},
      {u"\uFF11\uFF12", 64},  // full-width digits are not a number here
  };
  for (const Row& r : rows)
    EXPECT_EQ(spinValueOf(r.text, 64), r.want) << std::string(r.text.begin(), r.text.end());
}

}  // namespace
}  // namespace quorvel::ui
