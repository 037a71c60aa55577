// The printer destination, on the private print server that scripts/test starts: the job reaches
// a queue as PostScript, Ghostscript renders the page at the queue's resolution, and the page is
// compared with what was on the screen. Without the server (a machine with no CUPS) they skip.
#include <gtest/gtest.h>
#include <windows.h>
#include <winspool.h>

#include <algorithm>
#include <memory>
#include <string>

#include "harness_win.h"
#include "output/save_win.h"
#include "pattern_bitmap_win.h"
#include "print_server_win.h"
#include "support/error.h"
#include "support/system_error_win.h"
#include "support/wide_strings_win.h"

namespace qvtest {
namespace {

constexpr DWORD kPrinter = 9;
const std::wstring kFailed = L"캡쳐가 실패하였습니다.\r\r";

TEST(Printer, WithoutADefaultPrinterTheErrorSaysSo) {
  DefaultPrinter printer;
  ASSERT_TRUE(printer.remove());
  quorvel::ui::Bitmap picture(16, 16);
  paintPattern(picture);
  try {
    quorvel::BitmapToPrinter(picture, 96, L"Quorvel");
    ADD_FAILURE() << "no error";
  } catch (const quorvel::Error& e) {
    EXPECT_NE(std::string(e.what()).find("no default printer"), std::string::npos) << e.what();
  }
}

TEST(Printer, PrintsOnePageOnTheDefaultPrinterUnderTheGivenName) {
  const PrintServer server;
  if (const std::string why = server.missing(); !why.empty()) GTEST_SKIP() << why;
  DefaultPrinter printer;
  ASSERT_TRUE(printer.set(kQueue300));
  server.clear(kQueue300);
  quorvel::ui::Bitmap picture(64, 48);
  paintPattern(picture);
  ASSERT_NO_THROW(quorvel::BitmapToPrinter(picture, 96, L"Quorvel"));
  std::string log;
  ASSERT_TRUE(server.render(kQueue300, 300, log)) << log;
  // The queue shows the job under the program's name.
  const std::string job = PrintServer::read(server.jobFile(kQueue300));
  EXPECT_NE(job.find("%%Title: Quorvel"), std::string::npos) << job.substr(0, 400);
  Page page;
  ASSERT_TRUE(page.read(server.pageFile(kQueue300)));
  // 3 x 3 blocks from the printable area's corner (50, 50).
  int differ = 0;
  for (int y = 0; y < 48 * 3; ++y)
    for (int x = 0; x < 64 * 3; ++x)
      differ += page.pixel(50 + x, 50 + y) != bitmapPixel(picture, x / 3, y / 3);
  EXPECT_EQ(differ, 0);
}

// A capture printed through the program, one per row: where it lands on the page, how large,
// and its pixels.
class PrintedCapture : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string why = server.missing(); !why.empty()) GTEST_SKIP() << why;
    startFromSettings(L"ko", 0, folder.path());
    setSetting(L"saveto", kPrinter);
    POINT pt{};
    ::GetCursorPos(&pt);
    auto mi = quorvel::sizedStruct<MONITORINFO>();
    ::GetMonitorInfoW(::MonitorFromPoint(pt, MONITOR_DEFAULTTONEAREST), &mi);
    monitor = mi.rcMonitor;
  }
  void TearDown() override { endAllInstances(); }

  PrintServer server;
  DefaultPrinter printer;
  TempFolder folder;
  RECT monitor{};
};

// Pixels of the rendered page that are not the picture where it should be, or not white around
// it. Whole blocks (`exact`) must be the screen's pixel exactly; a picture that was resized may
// hold, per channel, any value between the lowest and highest of the screen pixels under a dot
// and one pixel around them (the resampling's edges: nearest pixel, or an average of several).
int pageMismatches(const Page& page, const RECT& onPage, const RECT& onScreen, bool exact) {
  const int w = onScreen.right - onScreen.left, h = onScreen.bottom - onScreen.top;
  const int dotsX = onPage.right - onPage.left, dotsY = onPage.bottom - onPage.top;
  int differ = 0;
  for (int y = 0; y < page.height; ++y) {
    const bool rowInside = y >= onPage.top && y < onPage.bottom;
    for (int x = 0; x < page.width; ++x) {
      const uint32_t c = page.pixel(x, y);
      if (!rowInside || x < onPage.left || x >= onPage.right) {
        differ += c != 0xFFFFFF;
        continue;
      }
      const int dx = x - onPage.left, dy = y - onPage.top;
      if (exact) {
        differ += c != PatternWindow::colorAt(onScreen.left + dx * w / dotsX, onScreen.top + dy * h / dotsY);
        continue;
      }
      const int x0 = std::max(0, int(int64_t(dx) * w / dotsX) - 1);
      const int x1 = std::min(w - 1, int((int64_t(dx + 1) * w - 1) / dotsX) + 1);
      const int y0 = std::max(0, int(int64_t(dy) * h / dotsY) - 1);
      const int y1 = std::min(h - 1, int((int64_t(dy + 1) * h - 1) / dotsY) + 1);
      bool within = true;
      for (int shift = 0; shift < 24 && within; shift += 8) {
        int lo = 255, hi = 0;
        for (int sy = y0; sy <= y1; ++sy)
          for (int sx = x0; sx <= x1; ++sx) {
            const int v = int(PatternWindow::colorAt(onScreen.left + sx, onScreen.top + sy) >> shift & 0xFF);
            lo = std::min(lo, v), hi = std::max(hi, v);
          }
        const int v = int(c >> shift & 0xFF);
        within = v >= lo && v <= hi;
      }
      differ += !within;
    }
  }
  return differ;
}

TEST_F(PrintedCapture, LandsAtThePrintableCornerAtTheSizeThatFits) {
  // The pages are Letter with 1/6-inch margins: the printable area begins at (dpi/6, dpi/6) and is
  // 4900 x 6400 dots at 600 dpi, 2450 x 3200 at 300, 588 x 768 at 72. The screen has 96 pixels
  // per inch.
  struct Row {
    const char* what;
    const wchar_t* queue;
    int dpi;
    bool area;  // a 300 x 200 area, or the whole screen
    int left, top, width, height;
    bool exact;
  } rows[] = {
      {"a small capture at 600 dpi: each pixel a 6 x 6 block", kQueue600, 600, true, 100, 100, 1800, 1200,
       true},
      {"the whole screen at 300 dpi is too wide in 3 x 3 blocks: the width of the printable area", kQueue300,
       300, false, 50, 50, 2450, 1960, false},
      {"a small capture on a printer coarser than the screen: the largest size that fits", kQueue72, 72, true,
       12, 12, 588, 392, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    ASSERT_TRUE(printer.set(r.queue));
    server.clear(r.queue);
    setSetting(L"area", r.area ? 1 : 0);
    setSetting(L"left", 200);
    setSetting(L"top", 150);
    setSetting(L"width", 300);
    setSetting(L"height", 200);
    Quorvel q;
    RECT captured = monitor;
    if (r.area) {
      HWND frame = nullptr;
      ASSERT_TRUE(waitFor([&] { return (frame = visibleWindowOfClass(q.pid(), L"TFrmArea")) != nullptr; }));
      RECT f{};
      ::GetWindowRect(frame, &f);
      captured = RECT{f.left + 6, f.bottom - 6 - 200, f.right - 6, f.bottom - 6};
      ASSERT_EQ(captured.right - captured.left, 300) << "the frame is as stored";
    }
    const PatternWindow pattern(monitor);
    ASSERT_TRUE(waitFor([&] {
      return PatternWindow::mismatches(grabScreen(captured), captured.left, captured.top) == 0;
    })) << "the screen shows the pattern";
    ASSERT_EQ(sendCopyData(q.hwnd(), L"{\"command\":\"capture\"}"), 1);
    EXPECT_TRUE(folder.files().empty());
    std::string log;
    ASSERT_TRUE(server.render(r.queue, r.dpi, log)) << log;
    Page page;
    ASSERT_TRUE(page.read(server.pageFile(r.queue)));
    EXPECT_EQ(page.width, r.dpi * 17 / 2);
    EXPECT_EQ(page.height, r.dpi * 11);
    const RECT onPage{r.left, r.top, r.left + r.width, r.top + r.height};
    EXPECT_EQ(pageMismatches(page, onPage, captured, r.exact), 0);
    q.quit();
  }
}

TEST_F(PrintedCapture, AJobThePrintServerRefusesIsReported) {
  // The queue takes no jobs: the system takes the page and refuses it when the job ends.
  ASSERT_TRUE(printer.set(kQueueRejecting));
  server.clear(kQueueRejecting);
  Quorvel q;
  AsyncSend send(q.hwnd(), WM_COPYDATA, 0, L"{\"command\":\"capture\"}");
  const std::wstring text = takeMessageBox(q.pid(), IDOK, 30s);
  EXPECT_EQ(text, kFailed + L"Printing on \"quorvel-rejecting\" failed: " +
                      quorvel::systemErrorText(ERROR_INVALID_HANDLE))
      << quorvel::wideToUtf8(text);
  ASSERT_TRUE(waitFor([&] { return send.done(); }));
  EXPECT_EQ(::GetFileAttributesW(server.jobFile(kQueueRejecting).c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
}  // namespace qvtest
