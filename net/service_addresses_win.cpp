/*
 * Builds the service addresses. Each comes from a host built in, which a build can replace by
 * defining the macro, unless an environment variable overrides it at run time.
 */
#include "net/service_addresses_win.h"

#include <windows.h>

#include "support/shell_win.h"

#ifndef QV_LINK_HOST
#define QV_LINK_HOST L"go.brevisco.com"
#endif
#ifndef QV_UPDATE_HOST
#define QV_UPDATE_HOST L"www.brevisco.com"
#endif
#ifndef QV_ERROR_HOST
#define QV_ERROR_HOST L"error.brevisco.com"
#endif

#ifndef QV_IMAGE_HOST
#define QV_IMAGE_HOST L"img.brevisco.com"
#endif

namespace quorvel {

namespace {
std::wstring envOr(const wchar_t* name, const wchar_t* fallback) {
  wchar_t buffer[512];
  // GetEnvironmentVariableW returns 0 when the variable is missing or empty. When the value does
  // not fit, it returns the size needed, at least 512. Both cases fall back to the default.
  const DWORD n = ::GetEnvironmentVariableW(name, buffer, ARRAYSIZE(buffer));
  return n > 0 && n < ARRAYSIZE(buffer) ? std::wstring(buffer, n) : std::wstring(fallback);
}
}  // namespace

std::wstring productPageUrl() {
  return L"https://" + envOr(L"QUORVEL_LINK_HOST", QV_LINK_HOST) + L"/quorvel?v=" +
         GetVersionString(L"%d.%d.%d.%d");
}

std::wstring errorPageUrl(const std::wstring& message) {
  // The message is appended exactly as given.
  return L"https://" + envOr(L"QUORVEL_ERROR_HOST", QV_ERROR_HOST) + L"/?app=quorvel&msg=" + message;
}

std::wstring updateServiceUrl() {
  // The literal pieces join at compile time, so the variable replaces the whole address, scheme
  // and path included.
  return envOr(L"QUORVEL_UPDATE_URL", L"https://" QV_UPDATE_HOST L"/api.init.php");
}

std::wstring imageHost() {
  return envOr(L"QUORVEL_IMAGE_HOST", QV_IMAGE_HOST);
}

}  // namespace quorvel
