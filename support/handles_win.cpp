/*
 * Converts wide strings to and from UTF-8 through the UTF-16 helpers.
 */
#include "support/handles_win.h"

#include "support/strings.h"

namespace quorvel {

std::string wideToUtf8(const std::wstring& s) {
  return toUtf8(fromWide(s));
}
std::wstring utf8ToWide(const std::string& s) {
  return toWide(toUtf16(s));
}

}  // namespace quorvel
