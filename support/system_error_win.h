#pragma once
// A failure the system reported, as the program's Error with the system's own text.
#include <windows.h>

#include <string>
#include <string_view>

namespace quorvel {

// The system's own text for an error code, without the trailing line break; "System error N."
// when the system has none.
std::wstring systemErrorText(DWORD code);
// The same for an HRESULT: the Win32 text inside one that wraps a Win32 code, the system's text
// where it has one, else its number ("Error 0x88982F50.").
std::wstring hresultText(HRESULT hr);

// Throws Error with `context` (a short sentence without its full stop, may be empty) and the
// system's text: "The window could not be created: Invalid window handle."
[[noreturn]] void throwSystemError(DWORD code, std::string_view context = {});
// The same for the calling thread's last error; when the system left none, the text says so
// instead of reporting "The operation completed successfully."
[[noreturn]] void throwLastError(std::string_view context = {});
[[noreturn]] void throwHresult(HRESULT hr, std::string_view context = {});

inline void checkHresult(HRESULT hr, std::string_view context = {}) {
  if (FAILED(hr)) throwHresult(hr, context);
}
// Answers a handle the system returned, or throws the last error when it is null.
template <class H>
H checkHandle(H h, std::string_view context = {}) {
  if (!h) throwLastError(context);
  return h;
}

}  // namespace quorvel
