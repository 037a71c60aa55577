#pragma once
// A small HTTP server on 127.0.0.1 for the tests: it answers each request with the answer it was
// given and keeps what it received.
#include <winsock2.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qvtest {

class HttpServer {
 public:
  struct Request {
    std::string head;  // request line and header lines, up to the empty line
    std::string body;
    std::string header(const std::string& name) const;  // value of a header, "" when absent
  };
  // `status` 0: the connection is dropped without an answer.
  HttpServer(int status, std::string body);
  ~HttpServer();
  int port() const { return port_; }
  std::vector<Request> requests() const;

 private:
  void serve();
  int status_;
  std::string body_;
  SOCKET listener_ = INVALID_SOCKET;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::vector<Request> requests_;
  std::thread thread_;
};

}  // namespace qvtest
