/*
 * Builds the image upload's request and reads its answer, apart from the network. It makes a
 * random boundary, the multipart body around the PNG bytes and the header lines, and it pulls the
 * stored image's address from the reply. It also places the upload progress bar above a taskbar at
 * the bottom of the screen.
 */
#include "net/upload_request.h"

#include <cstdio>
#include <string>

#include "support/json_unescape.h"
#include "support/text_between.h"
#include "net/update_answer.h"

namespace quorvel {

std::string uploadBoundary(uint32_t r1, uint32_t r2) {
  char digits[17];
  // Two 8-digit upper-case hex numbers fill the 17-byte buffer exactly, terminator included.
  std::snprintf(digits, sizeof(digits), "%08X%08X", static_cast<unsigned>(r1), static_cast<unsigned>(r2));
  return std::string("----QuorvelBoundary") + digits;
}

std::vector<uint8_t> uploadBody(std::string_view png, const std::string& boundary) {
  const std::string head = "--" + boundary +
                           "\r\n"
                           "Content-Disposition: form-data; name=\"file\"; filename=\"quorvel.png\"\r\n"
                           "Content-Type: image/png\r\n"
                           "\r\n";
  const std::string tail = "\r\n--" + boundary + "--\r\n";
  std::vector<uint8_t> body;
  // The exact size is reserved, so the three inserts copy without reallocating.
  body.reserve(head.size() + png.size() + tail.size());
  body.insert(body.end(), head.begin(), head.end());
  // The PNG bytes go in unchanged between the part's head and the closing boundary, which ends
  // with "--".
  body.insert(body.end(), png.begin(), png.end());
  body.insert(body.end(), tail.begin(), tail.end());
  return body;
}

std::string uploadHeaders(const std::string& host, int port, const std::string& boundary) {
  return "Host: " + host + ":" + std::to_string(port) +
         "\r\nContent-Type: multipart/form-data; boundary=" + boundary + "\r\n";
}

std::u16string uploadedAddress(int status, std::u16string_view body) {
  if (status != 200) return {};
  if (body.find(u"\"status\":\"success\"") == std::u16string_view::npos) return {};
  // The address is the first text after url":" up to the next quote, unescaped. It is dropped
  // unless it passes isWebAddress.
  std::u16string address = JsonUnescape(ExtractBetween<char16_t>(body, u"url\":\"", u"\""));
  return isWebAddress(address) ? address : std::u16string();
}

BarPlace progressBarPlace(int screenWidth, int screenHeight, bool taskbarFound, int taskbarTop,
                          int taskbarRight, int taskbarHeight) {
  BarPlace p{screenHeight - 30, screenHeight};
  // Only a taskbar whose top lies in the lower half and which reaches the right edge moves the
  // bar. On a 1080-pixel screen with a 40-pixel taskbar at top 1040, the bar moves from 1050–1080
  // to 1010–1040.
  if (taskbarFound && taskbarTop > screenHeight / 2 && taskbarRight >= screenWidth) {
    p.top -= taskbarHeight;
    p.bottom -= taskbarHeight;
  }
  return p;
}

}  // namespace quorvel
