/*
 * Converts between the system's wide strings and UTF-8 by way of UTF-16, and decodes ANSI
 * code-page bytes with two MultiByteToWideChar calls.
 */
#include "support/wide_strings_win.h"

#include <windows.h>

#include "support/strings.h"

namespace quorvel {

std::string wideToUtf8(const std::wstring& s) {
  return toUtf8(fromWide(s));
}
std::wstring utf8ToWide(const std::string& s) {
  return toWide(toUtf16(s));
}
std::wstring ansiToWide(std::string_view bytes) {
  if (bytes.empty()) return {};
  // This first call only counts the wide characters needed; the second fills them in.
  const int n = ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::wstring text(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(), n);
  return text;
}

}  // namespace quorvel
