/*
 * Encodes the image as PNG, wraps it in a multipart body with a random boundary and posts it to
 * the image host through WinINet. The body is written in pieces so that the progress callback runs
 * between them. A status other than 200 fails; otherwise the whole reply is read and passed to
 * uploadedAddress. Each failing step returns an empty string, and the handles close in reverse
 * order on every way out.
 */
#include "upload/upload_win.h"

#include <windows.h>
#include <wininet.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "encoders/png_writer.h"
#include "net/upload_request.h"
#include "support/handles_win.h"
#include "support/unique_handle_win.h"
#include "support/wide_strings_win.h"
#include "net/service_addresses_win.h"

namespace quorvel {

namespace {

struct InternetTraits {
  static HINTERNET invalid() { return nullptr; }
  static void close(HINTERNET h) { ::InternetCloseHandle(h); }
};
using UniqueInternet = UniqueHandleT<HINTERNET, InternetTraits>;

}  // namespace

std::u16string UploadImage(const ImageView& image,
                           const std::function<void(std::size_t sent, std::size_t total)>& progress) {
  const std::vector<uint8_t> png = encodePng(image);
  std::random_device random;
  // Each random draw is reduced below 2147483647, so both numbers stay within a non-negative
  // 32-bit int.
  const std::string boundary = uploadBoundary(random() % 2147483647u, random() % 2147483647u);
  const std::vector<uint8_t> body =
      uploadBody(std::string_view(reinterpret_cast<const char*>(png.data()), png.size()), boundary);

  std::wstring host = imageHost();
  INTERNET_PORT port = INTERNET_DEFAULT_HTTP_PORT;
  // A colon splits off a port: for "host:8080" the port becomes 8080 and the host keeps the part
  // before it; without a colon, port 80 is used.
  if (const auto colon = host.rfind(L':'); colon != std::wstring::npos) {
    port = static_cast<INTERNET_PORT>(std::wcstoul(host.c_str() + colon + 1, nullptr, 10));
    host.resize(colon);
  }
  // The handles close in the reverse order of their opening: request, connection, library.
  UniqueInternet internet(
      ::InternetOpenW(L"Quorvel Uploader", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
  if (!internet) return {};
  UniqueInternet connection(
      ::InternetConnectW(internet.get(), host.c_str(), port, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0));
  if (!connection) return {};
  UniqueInternet request(::HttpOpenRequestW(connection.get(), L"POST", L"/image", L"HTTP/1.0", nullptr,
                                            nullptr, INTERNET_FLAG_KEEP_CONNECTION, 0));
  if (!request) return {};

  const std::wstring headers = utf8ToWide(uploadHeaders(wideToUtf8(host), port, boundary));
  INTERNET_BUFFERSW buffers{};
  buffers.dwStructSize = sizeof(buffers);
  buffers.lpcszHeader = headers.c_str();
  buffers.dwHeadersLength = static_cast<DWORD>(headers.size());
  buffers.dwBufferTotal = static_cast<DWORD>(body.size());
  if (!::HttpSendRequestExW(request.get(), &buffers, nullptr, 0, 0)) return {};
  std::size_t sent = 0;
  for (;;) {
    if (progress) progress(sent, body.size());
    // At most 1024 bytes per write. For a 2500-byte body, progress is reported at 0, 1024, 2048
    // and 2500, and the final zero-byte offer takes 0 bytes, which ends the loop.
    const DWORD offer = static_cast<DWORD>(std::min<std::size_t>(1024, body.size() - sent));
    DWORD taken = 0;
    if (!::InternetWriteFile(request.get(), body.data() + sent, offer, &taken)) return {};
    sent += taken;
    if (taken == 0 || taken < offer) break;
  }
  if (!::HttpEndRequestW(request.get(), nullptr, 0, 0)) return {};
  DWORD status = 0, size = sizeof(status);
  if (!::HttpQueryInfoW(request.get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size,
                        nullptr))
    return {};
  if (status != 200) return {};
  std::string answer;
  char chunk[4096];
  DWORD got = 0;
  while (::InternetReadFile(request.get(), chunk, sizeof(chunk), &got) && got > 0) answer.append(chunk, got);
  return uploadedAddress(static_cast<int>(status), fromWide(ansiToWide(answer)));
}

}  // namespace quorvel
