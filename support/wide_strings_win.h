#pragma once
// The UTF-16 text of the portable code as the wide strings of the system, and back; UTF-8 and the
// system's ANSI code page as wide strings.
#include <string>
#include <string_view>

namespace quorvel {

// UTF-16 text of the portable code as the wide strings of the system, and back.
inline std::wstring toWide(const std::u16string& s) {
  return std::wstring(s.begin(), s.end());
}
inline std::u16string fromWide(const std::wstring& s) {
  return std::u16string(s.begin(), s.end());
}
std::string wideToUtf8(const std::wstring& s);
std::wstring utf8ToWide(const std::string& s);
// Text in the system's ANSI code page, as console programs and some servers write it.
std::wstring ansiToWide(std::string_view bytes);

}  // namespace quorvel
