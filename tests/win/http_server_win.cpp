#include "http_server_win.h"

#include <ws2tcpip.h>

#include <cstdlib>

namespace qvtest {

namespace {
std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
}  // namespace

std::string HttpServer::Request::header(const std::string& name) const {
  // Lowering both sides makes the match case-insensitive, and the leading CRLF matches only at a
  // line start. Offsets in h equal offsets in head. Example: "POST / HTTP/1.1\r\nContent-Length:
  // 12" gives "12".
  const std::string h = lower(head), key = "\r\n" + lower(name) + ":";
  const auto at = h.find(key);
  if (at == std::string::npos) return {};
  const auto start = head.find_first_not_of(' ', at + key.size());
  return head.substr(start, head.find("\r\n", start) - start);
}

HttpServer::HttpServer(int status, std::string body) : status_(status), body_(std::move(body)) {
  WSADATA wsa;
  ::WSAStartup(MAKEWORD(2, 2), &wsa);
  listener_ = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system choose a free port, which getsockname() then reads back into port_.
  addr.sin_port = 0;
  ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
  ::listen(listener_, 8);
  int len = sizeof(addr);
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  thread_ = std::thread([this] { serve(); });
}

HttpServer::~HttpServer() {
  // Setting stop_ and closing the listener must come before join(), or the thread stays blocked in
  // accept(); WSACleanup comes last, once no socket is in use.
  stop_ = true;
  ::closesocket(listener_);
  thread_.join();
  ::WSACleanup();
}

std::vector<HttpServer::Request> HttpServer::requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

void HttpServer::serve() {
  while (!stop_) {
    SOCKET s = ::accept(listener_, nullptr, nullptr);
    if (s == INVALID_SOCKET) return;
    std::string data;
    char buffer[8192];
    Request r;
    std::size_t headEnd = std::string::npos;
    for (;;) {
      const int n = ::recv(s, buffer, sizeof(buffer), 0);
      if (n <= 0) break;
      data.append(buffer, n);
      if (headEnd == std::string::npos) headEnd = data.find("\r\n\r\n");
      if (headEnd != std::string::npos) {
        r.head = data.substr(0, headEnd);
        // An absent header gives "", which strtoul reads as 0, so reading ends at the blank line.
        // Example: headEnd 40 and length 12 need 56 bytes.
        const std::size_t length = std::strtoul(r.header("Content-Length").c_str(), nullptr, 10);
        if (data.size() >= headEnd + 4 + length) {
          r.body = data.substr(headEnd + 4, length);
          break;
        }
      }
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      requests_.push_back(r);
    }
    // With status 0 the socket is closed without sending anything.
    if (status_ != 0) {
      const std::string answer = "HTTP/1.0 " + std::to_string(status_) +
                                 " X\r\nContent-Type: application/json\r\n" +
                                 "Content-Length: " + std::to_string(body_.size()) + "\r\n\r\n" + body_;
      ::send(s, answer.data(), static_cast<int>(answer.size()), 0);
      ::shutdown(s, SD_SEND);
    }
    ::closesocket(s);
  }
}

}  // namespace qvtest
