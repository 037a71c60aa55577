/*
 * Decodes JSON escapes in one pass, copying ordinary characters and resolving each backslash
 * sequence where it stands.
 */
#include "support/json_unescape.h"

namespace quorvel {

namespace {
// Gives -1 for anything but a hex digit of either case.
int hexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}
}  // namespace

std::u16string JsonUnescape(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u'\\') {
      out += text[i];
      continue;
    }
    if (++i == text.size()) break;  // a backslash at the very end
    switch (const char16_t c = text[i]) {
      case u'"':
      case u'\'':
      case u'/':
      case u'\\':
        out += c;
        break;
      case u'b':
        out += u'\b';
        break;
      case u'f':
        out += u'\f';
        break;
      case u'n':
        out += u'\n';
        break;
      case u'r':
        out += u'\r';
        break;
      case u't':
        out += u'\t';
        break;
      case u'u': {
        int value = 0;
        bool ok = true;
        for (std::size_t k = 1; ok && k <= 4; ++k) {
          const int h = i + k < text.size() ? hexValue(text[i + k]) : -1;
          ok = h >= 0;
          value = value * 16 + h;
        }
        if (ok) {
          out += static_cast<char16_t>(value);
          // Puts i on the last digit; the loop's own increment then steps past it.
          i += 4;
        }
        // Without four digits: "\u" gives nothing, as any unknown escape.
        break;
      }
      default:
        break;  // an unknown escape gives nothing
    }
  }
  return out;
}

}  // namespace quorvel
