#include <gtest/gtest.h>

#include <string>

#include "support/json_unescape.h"
#include "support/strings.h"
#include "support/text_between.h"

namespace quorvel {
namespace {

TEST(ExtractBetween, CutsBetweenMarkersIgnoringAsciiCase) {
  struct Row {
    const char16_t *source, *start, *end, *want;
  } rows[] = {
      {u"{\"update\":\"http://x/y\"}", u"\"update\":\"", u"\"", u"http://x/y"},
      {u"{\"UPDATE\":\"a\"}", u"\"update\":\"", u"\"", u"a"},        // markers ignore case
      {u"<B>bold</b>", u"<b>", u"</B>", u"bold"},                    // both ways
      {u"\u00e9\u00c9x", u"\u00e9", u"", u"\u00c9x"},                // only ASCII letters fold
      {u"abc", u"", u"", u"abc"},                                    // both empty: all of it
      {u"abc", u"", u"c", u"ab"},                                    // empty start: from the first
      {u"abc=1;", u"=", u"", u"1;"},                                 // empty end: to the last
      {u"abc", u"x", u"", u""},                                      // start missing
      {u"a=1", u"=", u";", u""},                                     // end missing
      {u"a=1; b=2;", u"b=", u";", u"2"},                             // the first start, the next end
      {u"k:\"say \\\"hi\\\"\"", u"k:\"", u"\"", u"say \\\"hi\\\""},  // an escaped quote does not end it
      {u"k:\"C:\\\\dir\\\\\" tail\"", u"k:\"", u"\"",
       u"C:\\\\dir\\\\"},  // an escaped backslash before it does
      {u"k:'it\\'s'", u"k:'", u"'", u"it\\'s"},
  };
  for (const auto& r : rows)
    EXPECT_EQ(ExtractBetween<char16_t>(r.source, r.start, r.end), std::u16string(r.want))
        << toUtf8(r.source) << " [" << toUtf8(r.start) << "] [" << toUtf8(r.end) << "]";
}

TEST(JsonUnescape, ResolvesEveryEscape) {
  struct Row {
    const char16_t *in, *want;
  } rows[] = {
      {u"plain", u"plain"},
      {u"\\\"\\'\\/\\\\", u"\"'/\\"},
      {u"\\b\\f\\n\\r\\t", u"\b\f\n\r\t"},
      {u"caf\\u00e9", u"caf\u00e9"},
      {u"\\u00E9", u"\u00e9"},
      {u"\\ud83d\\ude00", u"\U0001F600"},  // a surrogate pair in two escapes
      {u"a\\qb", u"ab"},                   // unknown escape: nothing
      {u"end\\", u"end"},                  // a lone backslash at the end
      {u"\\u12", u"12"},                   // too few digits: the escape gives nothing
  };
  for (const auto& r : rows) EXPECT_EQ(JsonUnescape(r.in), std::u16string(r.want)) << toUtf8(r.in);
}

}  // namespace
}  // namespace quorvel
