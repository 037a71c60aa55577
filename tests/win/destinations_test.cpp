// One capture per destination, driven through the command message as another program does.
#include <windows.h>
#include <winspool.h>

#include <gtest/gtest.h>

#include "fake_webp/fake_webp.h"
#include "harness_win.h"
#include "print_server_win.h"

namespace qvtest {
namespace {

// Each test starts from settings in the "ko" interface, saving into a temporary folder. Captures
// are measured against the monitor under the cursor.
class Destinations : public ::testing::Test {
 protected:
  void SetUp() override {
    startFromSettings(L"ko", 1, folder.path());
    POINT pt{};
    ::GetCursorPos(&pt);
    auto mi = quorvel::sizedStruct<MONITORINFO>();
    ::GetMonitorInfoW(::MonitorFromPoint(pt, MONITOR_DEFAULTTONEAREST), &mi);
    monitor = mi.rcMonitor;
  }
  void TearDown() override { endAllInstances(); }

  // Starts the program with `saveto`, covers the screen with the pattern and triggers a capture.
  LRESULT captureTo(DWORD saveto) {
    // Written before the instance starts, so the new process picks it up.
    setSetting(L"saveto", saveto);
    q = std::make_unique<Quorvel>();
    pattern = std::make_unique<PatternWindow>(monitor);
    EXPECT_TRUE(pattern->waitShown());
    // The reply to WM_COPYDATA; each capture that works answers 1.
    return sendCopyData(q->hwnd(), L"{\"command\":\"capture\"}");
  }
  int width() const { return monitor.right - monitor.left; }
  int height() const { return monitor.bottom - monitor.top; }
  // Offsets by the monitor's origin, so image pixel (0, 0) is compared with the pattern at the
  // monitor's top-left corner.
  int mismatches(const Image& img) const { return PatternWindow::mismatches(img, monitor.left, monitor.top); }

  TempFolder folder;
  RECT monitor{};
  std::unique_ptr<Quorvel> q;
  std::unique_ptr<PatternWindow> pattern;
};

// Each row gives a `saveto` code, the file it must make and the decoded format. Only BMP is
// compared pixel by pixel; JPEG and GIF are checked for type and size alone.
TEST_F(Destinations, ImageFilesHaveTheirTypeAndTheScreensSize) {
  struct Row {
    DWORD saveto;
    std::wstring file, format;
    bool exact;
  } rows[] = {
      {1, L"Q-001.jpg", L"jpeg", false},
      {2, L"Q-001.gif", L"gif", false},
      {3, L"Q-001.bmp", L"bmp", true},
  };
  for (const auto& r : rows) {
    ASSERT_EQ(captureTo(r.saveto), 1);
    ASSERT_EQ(folder.files(), std::vector<std::wstring>{r.file});
    Image img;
    std::wstring format;
    ASSERT_TRUE(decodeImage(folder.path() + L"\\" + r.file, img, &format)) << r.saveto;
    EXPECT_EQ(format, r.format);
    EXPECT_EQ(img.width, width());
    EXPECT_EQ(img.height, height());
    if (r.exact) {
      EXPECT_EQ(mismatches(img), 0) << "BMP keeps the pixels as they are";
    }
    // Ending the instance and deleting the file lets each row expect Q-001 again, in a folder that
    // holds only that file.
    pattern.reset();
    q.reset();
    ::DeleteFileW((folder.path() + L"\\" + r.file).c_str());
  }
}

// The clipboard is emptied first, so an image left by an earlier run cannot pass for this capture.
TEST_F(Destinations, ClipboardHoldsTheImageForOtherPrograms) {
  // This process reads as any other program does: right after a capture, after a second capture
  // that replaces the first, and after quorvel.exe has quit (the image outlives the program).
  ASSERT_TRUE(::OpenClipboard(nullptr));
  ::EmptyClipboard();
  ::CloseClipboard();
  // A format registered by name gets the same identifier in every process, so this matches the one
  // quorvel.exe writes.
  const UINT png = ::RegisterClipboardFormatW(L"PNG");
  // Both the CF_DIB and the PNG renderings must match `screen` in size and in every pixel.
  const auto expectScreen = [&](const Image& screen, const char* when) {
    SCOPED_TRACE(when);
    Image dib, decoded;
    ASSERT_TRUE(decodeDib(readClipboard(CF_DIB), dib));
    ASSERT_TRUE(decodeImageBytes(readClipboard(png), decoded));
    for (const Image* got : {&dib, &decoded}) {
      ASSERT_EQ(got->width, screen.width);
      ASSERT_EQ(got->height, screen.height);
      int differ = 0;
      for (int y = 0; y < screen.height; ++y)
        for (int x = 0; x < screen.width; ++x) differ += got->pixel(x, y) != screen.pixel(x, y);
      EXPECT_EQ(differ, 0);
    }
  };
  // Code 7 sends the capture to the clipboard only, which is why the folder stays empty.
  ASSERT_EQ(captureTo(7), 1);
  EXPECT_TRUE(folder.files().empty());
  Image first;
  ASSERT_TRUE(decodeDib(readClipboard(CF_DIB), first));
  EXPECT_EQ(first.width, width());
  EXPECT_EQ(first.height, height());
  EXPECT_EQ(mismatches(first), 0) << "the pattern exactly";
  expectScreen(grabScreen(monitor), "right after the capture");

  // The second capture sees the screen without the pattern.
  pattern.reset();
  // The second grab is taken only once the pattern has really left the screen, so it differs from
  // the first.
  ASSERT_TRUE(waitFor([&] { return mismatches(grabScreen(monitor)) > 0; }));
  const Image second = grabScreen(monitor);
  ASSERT_EQ(sendCopyData(q->hwnd(), L"{\"command\":\"capture\"}"), 1);
  expectScreen(second, "after a second capture");

  // After the quit the process is gone, yet the clipboard must still give back the second image.
  q->quit();
  ASSERT_FALSE(q->process().running());
  expectScreen(second, "after the program quit");
}

TEST_F(Destinations, PrinterWithoutADefaultPrinterReportsTheFailure) {
  DefaultPrinter printer;
  ASSERT_TRUE(printer.remove()) << "the user's default printer is gone for the test";
  setSetting(L"saveto", 9);
  Quorvel quorvel;
  // Sent asynchronously, so the test can take the failure message box while the capture command is
  // still waiting for its reply.
  AsyncSend send(quorvel.hwnd(), WM_COPYDATA, 0, L"{\"command\":\"capture\"}");
  const std::wstring text = takeMessageBox(quorvel.pid());
  // A prefix check: rfind from position 0 matches only at the start of the text.
  EXPECT_EQ(text.rfind(L"캡쳐가 실패하였습니다.\r\r", 0), 0u);
  EXPECT_NE(text.find(L"기본 프린터가 없습니다"), std::wstring::npos)
      << "the reason, in the interface's language";
  // The pending send comes back only once the message box has been answered.
  ASSERT_TRUE(waitFor([&] { return send.done(); }));
}

// The stand-in encoder beside quorvel.exe for one test.
struct FakeLibWebP {
  std::wstring path = programPath(L"libwebp.dll");
  FakeLibWebP() { ::CopyFileW(programPath(L"fake_webp_full\\libwebp.dll").c_str(), path.c_str(), FALSE); }
  ~FakeLibWebP() { remove(); }
  void remove() { ::DeleteFileW(path.c_str()); }
};

TEST_F(Destinations, WebPGoesThroughTheLibraryBesideTheProgram) {
  FakeLibWebP library;
  // Code 4 saves WebP through the library beside the program.
  ASSERT_EQ(captureTo(4), 1);
  ASSERT_EQ(folder.files(), std::vector<std::wstring>{L"Q-001.webp"});
  HANDLE h = ::CreateFileW((folder.path() + L"\\Q-001.webp").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, 0, nullptr);
  char data[64] = {};
  DWORD read = 0;
  ::ReadFile(h, data, sizeof(data), &read, nullptr);
  ::CloseHandle(h);
  // The file holds the fake library's payload byte for byte, which proves the encoding went
  // through that library.
  EXPECT_EQ(std::string(data, read), std::string(kFakeWebPPayload, kFakeWebPPayloadSize));

  // The library gone after the pick: the capture fails with the cause, and leaves no file.
  library.remove();
  ::DeleteFileW((folder.path() + L"\\Q-001.webp").c_str());
  AsyncSend send(q->hwnd(), WM_COPYDATA, 0, L"{\"command\":\"capture\"}");
  const std::wstring text = takeMessageBox(q->pid());
  EXPECT_EQ(text.rfind(L"캡쳐가 실패하였습니다.\r\r", 0), 0u);
  EXPECT_NE(text.find(L"libwebp.dll"), std::wstring::npos);
  ASSERT_TRUE(waitFor([&] { return send.done(); }));
  EXPECT_TRUE(folder.files().empty());
}

}  // namespace
}  // namespace qvtest
