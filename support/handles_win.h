#pragma once
// The common owners of Win32 handles (each kind in its own header, gathered here), sized system
// structures, and the UTF-16 of the portable code as the system's wide strings.
#include <windows.h>

#include <cstring>
#include <string>
#include <string_view>

#include "support/gdi_owners_win.h"
#include "support/system_error_win.h"
#include "support/unique_handle_win.h"

namespace quorvel {

// A zeroed Win32 structure whose first member holds its own size (cbSize, cb, dwSize, biSize).
template <class T>
T sizedStruct() {
  T t{};
  const DWORD size = sizeof(T);
  static_assert(sizeof(T) >= sizeof(size));
  std::memcpy(&t, &size, sizeof(size));
  return t;
}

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
