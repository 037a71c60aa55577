/*
 * Runs one blocking HTTP or HTTPS GET on WinHTTP. The address is split into host, port and path. A
 * session, a connection and a request are then opened in turn, each needing the one before, and
 * the caller's headers are added. The answer's bytes are read in chunks until none remain. Each
 * failing step returns false at once, before body is assigned, and the handle owners close
 * whatever was opened.
 */
#include "net/http_get_win.h"

#include <windows.h>
#include <winhttp.h>

#include <string>
#include <vector>

#include "support/handles_win.h"
#include "support/unique_handle_win.h"
#include "support/wide_strings_win.h"

namespace quorvel {

namespace {

// Traits for the unique-handle owner: null means no handle, and WinHttpCloseHandle releases
// sessions, connections and requests alike.
struct HttpTraits {
  static HINTERNET invalid() { return nullptr; }
  static void close(HINTERNET h) { ::WinHttpCloseHandle(h); }
};
using UniqueHttp = UniqueHandleT<HINTERNET, HttpTraits>;

}  // namespace

bool HttpGet(const std::wstring& url, const HeaderList& headers, std::u16string& body) {
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof(parts);
  // Non-zero lengths with null pointers ask WinHttpCrackUrl to return pointers into url itself,
  // with their lengths, instead of copying the parts.
  parts.dwSchemeLength = parts.dwHostNameLength = parts.dwUrlPathLength = parts.dwExtraInfoLength =
      static_cast<DWORD>(-1);
  if (!::WinHttpCrackUrl(url.c_str(), 0, 0, &parts)) return false;
  if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) return false;
  const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
  std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
  // The extra info holds the query and fragment, so they travel with the path; an address with
  // neither a path nor extra info asks for the root path.
  path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (path.empty()) path = L"/";

  // Declared in opening order, so they close in the reverse: request, connection, session.
  UniqueHttp session(::WinHttpOpen(L"Quorvel", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                                   WINHTTP_NO_PROXY_BYPASS, 0));
  if (!session) return false;
  // nPort is the port the address names, or the scheme's default when it names none.
  UniqueHttp connection(::WinHttpConnect(session.get(), host.c_str(), parts.nPort, 0));
  if (!connection) return false;
  UniqueHttp request(::WinHttpOpenRequest(connection.get(), L"GET", path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                          WINHTTP_DEFAULT_ACCEPT_TYPES,
                                          parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0));
  if (!request) return false;
  std::wstring lines;
  // Names and values are UTF-8 and are widened. Each header line ends with CRLF, and a header
  // already present is replaced.
  for (const auto& [name, value] : headers) lines += utf8ToWide(name) + L": " + utf8ToWide(value) + L"\r\n";
  if (!lines.empty() &&
      !::WinHttpAddRequestHeaders(request.get(), lines.c_str(), static_cast<DWORD>(lines.size()),
                                  WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE))
    return false;
  // No request body is sent, and the status code is not looked at, so any answer that arrives
  // counts as success.
  if (!::WinHttpSendRequest(request.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0,
                            0) ||
      !::WinHttpReceiveResponse(request.get(), nullptr))
    return false;
  std::string bytes;
  for (;;) {
    DWORD available = 0;
    if (!::WinHttpQueryDataAvailable(request.get(), &available)) return false;
    // Zero bytes available means the answer is complete.
    if (available == 0) break;
    const std::size_t at = bytes.size();
    // The buffer grows by what is available and then shrinks back to what was actually read, so
    // bytes holds only received data.
    bytes.resize(at + available);
    DWORD read = 0;
    if (!::WinHttpReadData(request.get(), bytes.data() + at, available, &read)) return false;
    bytes.resize(at + read);
    if (read == 0) break;
  }
  body = fromWide(utf8ToWide(bytes));
  return true;
}

}  // namespace quorvel
