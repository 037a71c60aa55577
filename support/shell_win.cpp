/*
 * Formats the fixed file version of the file at modulePath() through a caller's pattern, and hands
 * targets to the shell's "open" verb.
 */
#include "support/shell_win.h"

#include <windows.h>
#include <shellapi.h>

#include <cwchar>
#include <vector>

#include "support/module_path_win.h"

namespace quorvel {

std::wstring GetVersionString(const std::wstring& pattern) {
  const std::wstring path = modulePath();
  DWORD ignored = 0;
  const DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), &ignored);
  if (size == 0) return L"0.0.0.0";
  std::vector<BYTE> data(size);
  VS_FIXEDFILEINFO* info = nullptr;
  UINT len = 0;
  if (!::GetFileVersionInfoW(path.c_str(), 0, size, data.data()) ||
      !::VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&info), &len) || !info)
    return L"0.0.0.0";
  wchar_t out[128];
  // The pattern receives four ints: the high and low words of dwFileVersionMS, then those of
  // dwFileVersionLS.
  std::swprintf(out, ARRAYSIZE(out), pattern.c_str(), static_cast<int>(HIWORD(info->dwFileVersionMS)),
                static_cast<int>(LOWORD(info->dwFileVersionMS)),
                static_cast<int>(HIWORD(info->dwFileVersionLS)),
                static_cast<int>(LOWORD(info->dwFileVersionLS)));
  return out;
}

void ShellOpen(const std::wstring& target) {
  ::ShellExecuteW(nullptr, L"open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace quorvel
