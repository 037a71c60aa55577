/*
 * Tests the text helpers: conversion between UTF-8 and UTF-16, copying a bounded UTF-16 buffer,
 * and strict decimal parsing.
 */
#include "support/strings.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

TEST(Strings, Utf8AndUtf16RoundTrip) {
  const std::u16string samples[] = {u"", u"capture", u"캡쳐가 실패하였습니다.", u"\U0001F4F7 photo",
                                    u"Q-001.png"};
  for (const auto& s : samples) EXPECT_EQ(toUtf16(toUtf8(s)), s);
  // Invalid input does not stop a conversion: each bad unit or sequence becomes a replacement
  // character, and the rest, such as the trailing x or (, still comes through.
  EXPECT_EQ(toUtf8(std::u16string{char16_t(0xD800), u'x'}), "\xEF\xBF\xBDx");  // lone surrogate
  EXPECT_EQ(toUtf16("\xC3\x28"), u"\uFFFD(");                                  // broken sequence
  EXPECT_EQ(toUtf16("\xE2\x82"), u"\uFFFD\uFFFD");                             // truncated at the end
  EXPECT_EQ(toUtf16("\xC0\x80"), u"\uFFFD\uFFFD");                             // overlong NUL
}

TEST(Strings, BoundedTextStopsAtNulOrLimit) {
  const char16_t text[] = {u'a', u'b', 0, u'c'};
  // Reading stops at the first NUL or at the limit, whichever comes first, and a null pointer
  // gives an empty string whatever the limit.
  EXPECT_EQ(boundedText(text, 4), u"ab");
  EXPECT_EQ(boundedText(text, 1), u"a");
  EXPECT_EQ(boundedText(text, 0), u"");
  EXPECT_EQ(boundedText(nullptr, 10), u"");
}

TEST(Strings, ParseDecimalTakesPlainDigitsThatFitAnInt) {
  // Only plain ASCII digits are accepted, with leading zeros allowed and no sign, space or prefix,
  // and values above 2147483647 are rejected.
  const struct {
    std::u16string_view text;
    std::optional<int> value;
  } rows[] = {
      {u"0", 0},
      {u"007", 7},
      {u"2147483647", 2147483647},
      {u"2147483648", std::nullopt},
      {u"", std::nullopt},
      {u"-1", std::nullopt},
      {u"+1", std::nullopt},
      {u" 1", std::nullopt},
      {u"1 ", std::nullopt},
      {u"0x1", std::nullopt},
      {u"\uFF11", std::nullopt},  // a full-width digit
      {u"99999999999999999999", std::nullopt},
  };
  for (const auto& r : rows) EXPECT_EQ(parseDecimal(r.text), r.value) << toUtf8(r.text);
  EXPECT_EQ(parseDecimal(std::string_view("42")), 42);
}

}  // namespace
}  // namespace quorvel
