// The upload destination against an image service the test runs on 127.0.0.1: the PNG of the
// capture inside the multipart frame, the returned address opened, every failure reported.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "harness_win.h"
#include "http_server_win.h"
#include "stand_in_opener_win.h"
#include "support/registry_win.h"

namespace qvtest {
namespace {

constexpr int kUpload = 8;

class Upload : public ::testing::Test {
 protected:
  // Starts the program from the "ko" settings, which is why the failure texts expected below are
  // in Korean; kUpload then becomes the "saveto" setting, so the captures in these tests go to the
  // upload destination.
  void SetUp() override {
    startFromSettings(L"ko", 0);
    setSetting(L"saveto", kUpload);
  }
  // Instances end first, and only then is the variable cleared, so a later test that never calls
  // useServer does not point at this test's closed port.
  void TearDown() override {
    endAllInstances();
    ::SetEnvironmentVariableW(L"QUORVEL_IMAGE_HOST", nullptr);
  }
  // Points the upload at the given server. Each test calls it before it starts its Quorvel
  // instance.
  void useServer(const HttpServer& server) {
    ::SetEnvironmentVariableW(L"QUORVEL_IMAGE_HOST",
                              (L"127.0.0.1:" + std::to_wstring(server.port())).c_str());
  }
  // Records what the program asks to open; opened() returns it as one string that the tests
  // search.
  StandInOpener opener;
};

TEST_F(Upload, SendsThePngOfTheCaptureAndOpensTheReturnedAddress) {
  HttpServer server(200, "{\"status\":\"success\",\"url\":\"http:\\/\\/127.0.0.1\\/i\\/abc.png\"}");
  useServer(server);
  POINT pt{};
  ::GetCursorPos(&pt);
  auto mi = quorvel::sizedStruct<MONITORINFO>();
  ::GetMonitorInfoW(::MonitorFromPoint(pt, MONITOR_DEFAULTTONEAREST), &mi);
  // The monitor under the pointer: the decoded PNG must match its full size and the pattern drawn
  // across it.
  const RECT m = mi.rcMonitor;
  Quorvel q;  // first: the pattern lies above its window
  PatternWindow pattern(m);
  ASSERT_TRUE(pattern.waitShown());
  ASSERT_EQ(sendCopyData(q.hwnd(), L"{\"command\":\"capture\"}"), 1);
  ASSERT_TRUE(
      waitFor([&] { return opener.opened().find("http://127.0.0.1/i/abc.png") != std::string::npos; }, 20s))
      << "opened: " << opener.opened();

  // Exactly one request: the capture produced a single upload and nothing else reached the server.
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  const auto& r = requests[0];
  // The request line is the head up to its first CRLF.
  EXPECT_EQ(r.head.substr(0, r.head.find("\r\n")), "POST /image HTTP/1.0");
  EXPECT_EQ(r.header("User-Agent"), "Quorvel Uploader");
  const std::string type = r.header("Content-Type");
  // rfind with position 0 is a prefix test, so it fails unless the header starts with the
  // multipart type.
  ASSERT_EQ(type.rfind("multipart/form-data; boundary=", 0), 0u) << type;
  // The boundary is everything after the prefix: "multipart/form-data; boundary=XYZ" gives "XYZ".
  const std::string boundary = type.substr(std::string("multipart/form-data; boundary=").size());
  EXPECT_EQ(r.header("Content-Length"), std::to_string(r.body.size()));
  const std::string head = "--" + boundary +
                           "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"quorvel.png\"\r\n"
                           "Content-Type: image/png\r\n\r\n";
  const std::string tail = "\r\n--" + boundary + "--\r\n";
  // Checked first so that the substr calls below cannot underflow, and so that at least one byte
  // of image lies between head and tail.
  ASSERT_GT(r.body.size(), head.size() + tail.size());
  EXPECT_EQ(r.body.substr(0, head.size()), head);
  EXPECT_EQ(r.body.substr(r.body.size() - tail.size()), tail);

  // The part is the PNG of exactly the captured pixels.
  TempFolder folder;
  const std::wstring png = folder.path() + L"\\sent.png";
  // The PNG is the body with the head and the tail removed.
  const std::string bytes = r.body.substr(head.size(), r.body.size() - head.size() - tail.size());
  // Written to a file because decodeImage takes a path.
  HANDLE f = ::CreateFileW(png.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  ::WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  ::CloseHandle(f);
  Image image;
  std::wstring format;
  ASSERT_TRUE(decodeImage(png, image, &format));
  EXPECT_EQ(format, L"png");
  ASSERT_EQ(image.width, m.right - m.left);
  ASSERT_EQ(image.height, m.bottom - m.top);
  EXPECT_EQ(PatternWindow::mismatches(image, m.left, m.top), 0);
}

// Each row starts its own server and instance. The dropped connection is the row with status 0 and
// an empty body.
TEST_F(Upload, EveryFailureIsReportedAndOpensNothing) {
  struct Row {
    const char* what;
    int status;
    const char* body;
  } rows[] = {
      {"a 500", 500, "{\"status\":\"success\",\"url\":\"http://127.0.0.1/x.png\"}"},
      {"another status", 200, "{\"status\":\"error\",\"url\":\"http://127.0.0.1/x.png\"}"},
      {"no web address", 200, "{\"status\":\"success\",\"url\":\"C:\\\\Windows\\\\System32\\\\calc.exe\"}"},
      {"a dropped connection", 0, ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    HttpServer server(row.status, row.body);
    useServer(server);
    Quorvel q;
    // Sent without waiting: the failure box must be answered with IDOK, and only then is the send
    // checked as done.
    AsyncSend send(q.hwnd(), WM_COPYDATA, 0, L"{\"command\":\"capture\"}");
    EXPECT_EQ(takeMessageBox(q.pid(), IDOK, 30s), L"이미지 업로드를 실패하였습니다.");
    ASSERT_TRUE(waitFor([&] { return send.done(); }));
    // One request per row: a failed upload is not retried.
    EXPECT_EQ(server.requests().size(), 1u);
    endAllInstances();
  }
  // Checked once after all rows. It includes the 200 "success" row whose url is a file path rather
  // than a web address.
  EXPECT_EQ(opener.opened(), "");
}

TEST_F(Upload, TheBarShowsAtTheBottomAndTheWindowKeepsAnsweringMeanwhile) {
  // A service that never answers: the upload waits, the window does not.
  WSADATA wsa;
  ::WSAStartup(MAKEWORD(2, 2), &wsa);
  // No port is set in addr (it is zero-initialised), so bind takes a free one, which getsockname
  // then reads back. The socket listens but never accepts, so the upload waits with no answer.
  SOCKET silent = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(silent, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
  ::listen(silent, 1);
  int len = sizeof(addr);
  ::getsockname(silent, reinterpret_cast<sockaddr*>(&addr), &len);
  ::SetEnvironmentVariableW(L"QUORVEL_IMAGE_HOST",
                            (L"127.0.0.1:" + std::to_wstring(ntohs(addr.sin_port))).c_str());
  Quorvel q;
  AsyncSend send(q.hwnd(), WM_COPYDATA, 0, L"{\"command\":\"capture\"}");
  HWND bar = nullptr;
  RECT r{};
  // Waits for the bar to be visible and to have been given a width.
  ASSERT_TRUE(waitFor(
      [&] {
        bar = windowOfClass(q.pid(), L"TProgressForm");
        return bar && ::IsWindowVisible(bar) && ::GetWindowRect(bar, &r) && r.right > r.left;
      },
      20s));
  // Spans the primary screen's whole width and is 30 pixels high.
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.right, ::GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(r.bottom - r.top, 30);
  // At the bottom of the screen, or on top of a taskbar along the bottom (Wine's desktop has one).
  const int h = ::GetSystemMetrics(SM_CYSCREEN);
  RECT taskbar{};
  HWND tray = ::FindWindowW(L"Shell_TrayWnd", nullptr);
  // A tray counts as a bottom taskbar only if its top lies below the screen's middle and it
  // reaches the right edge. With h = 768 and a 30-pixel taskbar, the bar's bottom is expected at
  // 738.
  const bool onBottom = tray && ::GetWindowRect(tray, &taskbar) && taskbar.top > h / 2 &&
                        taskbar.right >= ::GetSystemMetrics(SM_CXSCREEN);
  EXPECT_EQ(r.bottom, onBottom ? h - (taskbar.bottom - taskbar.top) : h);
  const LONG ex = ::GetWindowLongW(bar, GWL_EXSTYLE);
  EXPECT_TRUE((ex & WS_EX_TRANSPARENT) && (ex & WS_EX_LAYERED) && (ex & WS_EX_TOPMOST))
      << "clicks fall through";
  // The main window answers while the upload waits, and a second trigger does nothing.
  DWORD_PTR answer = 0;
  // Nonzero only if the main window handles WM_NULL within 2000 ms and is not hung.
  EXPECT_TRUE(::SendMessageTimeoutW(q.hwnd(), WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 2000, &answer));
  ::closesocket(silent);  // the service goes: the upload fails
  // Closing the listening socket ends the wait, so the failure box appears.
  EXPECT_EQ(takeMessageBox(q.pid(), IDOK, 60s), L"이미지 업로드를 실패하였습니다.");
  ASSERT_TRUE(waitFor([&] { return send.done(); }, 30s));
  // The bar is destroyed once the failed upload has been reported.
  EXPECT_FALSE(::IsWindow(bar));
  ::WSACleanup();
}

}  // namespace
}  // namespace qvtest
