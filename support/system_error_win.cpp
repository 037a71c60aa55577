/*
 * Turns Win32 error codes and HRESULTs into text from FormatMessageW and throws it as Error,
 * prefixed by an optional context. messageText asks the system and trims the line break; the
 * public functions fall back to a number when the system has no text. throwLastError reads the
 * thread's last error first, so it must be called before anything else can change that error.
 */
#include "support/system_error_win.h"

#include <cwchar>

#include "support/error.h"
#include "support/handles_win.h"
#include "support/wide_strings_win.h"

namespace quorvel {

namespace {

// The system's message for `code`, or empty when it has none.
std::wstring messageText(DWORD code) {
  wchar_t* buffer = nullptr;
  const DWORD n = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text = n && buffer ? std::wstring(buffer, n) : L"";
  // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the system allocate the text, which LocalFree releases.
  if (buffer) ::LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' '))
    text.pop_back();
  return text;
}

[[noreturn]] void throwText(std::string_view context, const std::wstring& text) {
  std::string message(context);
  // An empty context gives the system text alone, with no leading colon.
  if (!message.empty()) message += ": ";
  throw Error(message + wideToUtf8(text));
}

}  // namespace

std::wstring systemErrorText(DWORD code) {
  std::wstring text = messageText(code);
  if (text.empty()) text = L"System error " + std::to_wstring(code) + L".";
  return text;
}

std::wstring hresultText(HRESULT hr) {
  // An HRESULT that wraps a Win32 code reads like that plain code.
  if (HRESULT_FACILITY(hr) == FACILITY_WIN32) return systemErrorText(HRESULT_CODE(hr));
  std::wstring text = messageText(static_cast<DWORD>(hr));
  if (text.empty()) {
    wchar_t number[32];
    std::swprintf(number, 32, L"Error 0x%08lX.", static_cast<unsigned long>(hr));
    text = number;
  }
  return text;
}

void throwSystemError(DWORD code, std::string_view context) {
  throwText(context, systemErrorText(code));
}

void throwLastError(std::string_view context) {
  const DWORD code = ::GetLastError();
  // A zero last error would otherwise read as a success message.
  if (code == ERROR_SUCCESS) throwText(context, L"The system did not say why.");
  throwSystemError(code, context);
}

void throwHresult(HRESULT hr, std::string_view context) {
  throwText(context, hresultText(hr));
}

}  // namespace quorvel
