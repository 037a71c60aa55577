// Text recognition to TXT: the text file's bytes, and the whole path through the OCR engine's
// interfaces with a stand-in engine registered in this prefix (Wine has none of its own).
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "fake_ocr/fake_ocr.h"
#include "harness_win.h"
#include "qvctl_run_win.h"
#include "ocr/fant_scale_win.h"
#include "ocr/ocr_picture_size.h"
#include "ocr/txt_file_win.h"
#include "support/gdi_owners_win.h"
#include "support/error.h"
#include "support/handles_win.h"
#include "ui/dpi.h"
#include "support/wide_strings_win.h"

namespace qvtest {
namespace {

// Reads the whole file in binary mode so CR LF pairs reach the comparisons untouched. A file that
// cannot be opened leaves nothing to copy, so the result is an empty string. The polling loops
// below rely on that before the file exists.
std::string fileBytes(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Each row pairs wide text with a code page and the exact bytes expected. A character the code
// page cannot hold becomes a single '?', one for each missing character. Empty text gives empty
// bytes.
TEST(TxtFile, CodePageConversionReplacesWhatTheCodePageLacks) {
  struct Row {
    const char* name;
    std::wstring text;
    UINT codePage;
    std::string bytes;
  } rows[] = {
      {"Western keeps its own letters", L"caf\u00e9", 1252, "caf\xe9"},
      {"Western replaces Korean", L"A\ud55c\uae00", 1252, "A??"},
      {"Korean keeps Korean", L"A\ud55c\uae00", 949, "A\xc7\xd1\xb1\xdb"},
      {"no look-alikes for what is missing", L"\u0100", 1252, "?"},
      {"nothing", L"", 1252, ""},
  };
  // The row's name is streamed into the failure message, so a failing row identifies itself.
  for (const Row& r : rows) EXPECT_EQ(quorvel::toCodePage(r.text, r.codePage), r.bytes) << r.name;
  // Without a code page, the system's ANSI one.
  EXPECT_EQ(quorvel::toCodePage(L"A\ud55c"), quorvel::toCodePage(L"A\ud55c", ::GetACP()));
}

// Every line is followed by CR LF, the last one included. An empty list still creates the file,
// with zero bytes.
TEST(TxtFile, LinesEndInCrLfAndNoLinesGiveAnEmptyFile) {
  TempFolder folder;
  const std::wstring three = folder.path() + L"\\three.txt", none = folder.path() + L"\\none.txt";
  quorvel::LinesToTXTFile({L"one", L"two", L"three"}, three);
  EXPECT_EQ(fileBytes(three), "one\r\ntwo\r\nthree\r\n");
  quorvel::LinesToTXTFile({}, none);
  WIN32_FILE_ATTRIBUTE_DATA data{};
  // An ASSERT, because the empty list must still leave a file behind; without one, the size check
  // would read zeroed data.
  ASSERT_TRUE(::GetFileAttributesExW(none.c_str(), GetFileExInfoStandard, &data));
  EXPECT_EQ(data.nFileSizeLow, 0u);
}

// A flat colour must come out exactly flat at three times the size, at uneven ratios, shrunk, and
// at the same size. Averaging equal pixels must not drift by even one step.
TEST(FantScale, AnySizeLargerOrSmallerAndFlatStaysFlat) {
  quorvel::ui::Bitmap bitmap(5, 4);
  const quorvel::WritableImageView px = bitmap.pixels();
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) {
      uint8_t* p = px.row(y) + x * 4;
      p[0] = 0x30, p[1] = 0x60, p[2] = 0x90, p[3] = 0;
    }
  const struct { int width, height; } rows[] = {{15, 12}, {7, 6}, {2, 1}, {5, 4}};
  for (const auto& r : rows) {
    SCOPED_TRACE(std::to_string(r.width) + "x" + std::to_string(r.height));
    const quorvel::ui::Bitmap scaled = quorvel::scaleFant(bitmap, r.width, r.height);
    ASSERT_EQ(scaled.width(), r.width);
    ASSERT_EQ(scaled.height(), r.height);
    const quorvel::ImageView v = scaled.view();
    for (int y = 0; y < r.height; ++y)
      for (int x = 0; x < r.width; ++x) {
        const uint8_t* p = v.row(y) + x * 4;
        // This is exact equality, with no tolerance, so any rounding error in the scaler fails
        // here.
        ASSERT_EQ((p[2] << 16 | p[1] << 8 | p[0]), 0x906030) << x << "," << y;
      }
  }
  // A zero target width is refused with quorvel::Error rather than producing an empty bitmap.
  EXPECT_THROW(quorvel::scaleFant(bitmap, 0, 4), quorvel::Error);
}

// Registers the stand-in engine under the engine's and the software bitmap's class names for
// the length of a test, and sets what it is to do for the programs the test starts.
class StandInEngine {
 public:
  // `maxDimension` 0: the engine's own limit, as the system's engine reports it.
  StandInEngine(const std::wstring& mode, const std::wstring& logPath, unsigned maxDimension = 0) {
    const std::wstring dll = testFolder() + L"\\fake_ocr\\fake_ocr.dll";
    for (const wchar_t* name : kClasses) {
      HKEY key = nullptr;
      // Each class gets a key under HKLM with a DllPath value. The size passed counts the
      // terminating null, as REG_SZ data needs. The environment variables set after this are
      // inherited only by programs started later, so the program under test must be launched after
      // this constructor runs.
      EXPECT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, (kRoot + std::wstring(name)).c_str(), 0, nullptr, 0,
                                  KEY_SET_VALUE, nullptr, &key, nullptr),
                ERROR_SUCCESS);
      ::RegSetValueExW(key, L"DllPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(dll.c_str()),
                       DWORD((dll.size() + 1) * sizeof(wchar_t)));
      ::RegCloseKey(key);
    }
    ::SetEnvironmentVariableW(kFakeOcrModeVariable, mode.c_str());
    ::SetEnvironmentVariableW(kFakeOcrLogVariable, logPath.c_str());
    ::SetEnvironmentVariableW(kFakeOcrMaxDimensionVariable,
                              maxDimension ? std::to_wstring(maxDimension).c_str() : nullptr);
  }
  // Clears the registration and the variables when the object is destroyed. This affects every
  // instance, since the keys and variables are shared process-wide.
  ~StandInEngine() { unregister(); }
  // Static, so SetUp and TearDown can clear leftovers from an earlier test without holding an
  // instance. Failures are ignored, so calling it when nothing is registered does no harm.
  static void unregister() {
    for (const wchar_t* name : kClasses)
      ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, (kRoot + std::wstring(name)).c_str());
    ::SetEnvironmentVariableW(kFakeOcrModeVariable, nullptr);
    ::SetEnvironmentVariableW(kFakeOcrLogVariable, nullptr);
    ::SetEnvironmentVariableW(kFakeOcrMaxDimensionVariable, nullptr);
  }

 private:
  // The trailing backslash lets a class name be appended directly to form the key path.
  static constexpr const wchar_t* kRoot = L"Software\\Microsoft\\WindowsRuntime\\ActivatableClassId\\";
  static constexpr const wchar_t* kClasses[] = {L"Windows.Media.Ocr.OcrEngine",
                                                L"Windows.Graphics.Imaging.SoftwareBitmap"};
};

// A topmost window of horizontal bands of one colour each, over the whole monitor.
class BandWindow {
 public:
  // A band of one colour. The painting and colourAt both give the last band whatever remains of
  // the height, whatever its own height says.
  struct Band {
    uint32_t colour;  // 0xRRGGBB
    int height;       // the last band fills the rest
  };
  // The window class is registered once per process. Later instances find it with GetClassInfoExW
  // and reuse it.
  BandWindow(const RECT& r, std::vector<Band> bands) : rect_(r), bands_(std::move(bands)) {
    HINSTANCE inst = ::GetModuleHandleW(nullptr);
    auto wc = quorvel::sizedStruct<WNDCLASSEXW>();
    if (!::GetClassInfoExW(inst, L"QvTestBands", &wc)) {
      wc.lpfnWndProc = &BandWindow::wndProc;
      wc.hInstance = inst;
      wc.lpszClassName = L"QvTestBands";
      ::RegisterClassExW(&wc);
    }
    // WS_EX_NOACTIVATE and SW_SHOWNOACTIVATE keep this window from taking activation.
    // WS_EX_TOOLWINDOW keeps it off the taskbar. Any paint that arrives before GWLP_USERDATA is
    // set sees a null self and goes to DefWindowProcW. The UpdateWindow call below then paints the
    // bands.
    hwnd_ =
        ::CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, L"QvTestBands", L"", WS_POPUP,
                          r.left, r.top, r.right - r.left, r.bottom - r.top, nullptr, nullptr, inst, this);
    ::SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    ::ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
    ::UpdateWindow(hwnd_);
  }
  ~BandWindow() { ::DestroyWindow(hwnd_); }
  // Walks the bands, subtracting each height from y. For example, with heights {100, 60, 200, 0},
  // y=150 passes the red band with 50 left, and 50 < 60 picks green. Any y past the listed heights
  // falls in the last band. The function returns 0 only when there are no bands.
  uint32_t colourAt(int y) const {
    for (const Band& b : bands_) {
      if (y < b.height || &b == &bands_.back()) return b.colour;
      y -= b.height;
    }
    return 0;
  }
  // Polls until a screen grab shows every row in its band's colour. Three columns are checked per
  // row, so a leftover stripe of the previous screen is caught. The result is whatever waitFor
  // reports.
  bool waitShown() {
    return waitFor([&] {
      ::UpdateWindow(hwnd_);
      // Every row, at both ends and the middle: a stripe of what was there before must not pass.
      const Image shot = grabScreen(rect_);
      for (int y = 0; y < shot.height; ++y)
        for (int x : {0, shot.width / 2, shot.width - 1})
          if (shot.pixel(x, y) != colourAt(y)) return false;
      return true;
    });
  }

 private:
  // The window's pointer is read from GWLP_USERDATA rather than from the creation parameter.
  static LRESULT CALLBACK wndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    auto* self = reinterpret_cast<BandWindow*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (msg == WM_PAINT && self) {
      PAINTSTRUCT ps;
      HDC dc = ::BeginPaint(hwnd, &ps);
      RECT client;
      ::GetClientRect(hwnd, &client);
      int top = 0;
      for (const Band& b : self->bands_) {
        // The last band runs to the client bottom, matching colourAt.
        const int bottom = &b == &self->bands_.back() ? client.bottom : top + b.height;
        const RECT r{0, top, client.right, bottom};
        // The 0xRRGGBB value is split for RGB. Each brush is deleted right after its fill, so
        // repeated paints leak no GDI objects.
        HBRUSH brush = ::CreateSolidBrush(RGB(b.colour >> 16, (b.colour >> 8) & 0xFF, b.colour & 0xFF));
        ::FillRect(dc, &r, brush);
        ::DeleteObject(brush);
        top = bottom;
      }
      ::EndPaint(hwnd, &ps);
      return 0;
    }
    // Clicks do not activate the window either.
    if (msg == WM_MOUSEACTIVATE) return MA_NOACTIVATE;
    return ::DefWindowProcW(hwnd, msg, wp, lp);
  }
  RECT rect_;
  std::vector<Band> bands_;
  HWND hwnd_ = nullptr;
};

// Splits the engine log on '\n'. A missing log gives no lines, so the counts below read as zero.
std::vector<std::string> logLines(const std::wstring& path) {
  std::vector<std::string> lines;
  std::istringstream in(fileBytes(path));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}
// Testing rfind(prefix, 0) == 0 means "starts with". The bool adds as 0 or 1.
int countStarting(const std::vector<std::string>& lines, const std::string& prefix) {
  int n = 0;
  for (const auto& l : lines) n += l.rfind(prefix, 0) == 0;
  return n;
}

// CB_GETLBTEXTLEN returns a negative value (CB_ERR) for a bad index; that case gives empty text.
// The buffer has one extra character for the null that CB_GETLBTEXT writes, and it is trimmed
// afterwards.
std::wstring comboText(HWND combo, int index) {
  const LRESULT n = ::SendMessageW(combo, CB_GETLBTEXTLEN, WPARAM(index), 0);
  if (n < 0) return L"";
  std::wstring text(std::size_t(n) + 1, L'\0');
  ::SendMessageW(combo, CB_GETLBTEXT, WPARAM(index), reinterpret_cast<LPARAM>(text.data()));
  text.resize(std::size_t(n));
  return text;
}

// The capture-failure prefix of the message box. The specific reason follows it, as the
// concatenations in the tests show.
const std::wstring kFailed = L"캡쳐가 실패하였습니다.\r\r";
// The engine's failure, in the interface language (Korean here).
const std::wstring kOcrFailed = L"문자 인식에 실패하였습니다.";

// Each test starts the program from stored settings, using the Korean interface and saving into
// `folder`. The engine log lives in `scratch`, so `folder.files()` holds only capture output.
class TextRecognition : public ::testing::Test {
 protected:
  void SetUp() override {
    // Clears any registration left by an earlier run, so a test that never calls start() runs
    // without an engine.
    StandInEngine::unregister();
    startFromSettings(L"ko", 1, folder.path());
    setSetting(L"area", 0);
    POINT pt{};
    ::GetCursorPos(&pt);
    auto mi = quorvel::sizedStruct<MONITORINFO>();
    ::GetMonitorInfoW(::MonitorFromPoint(pt, MONITOR_DEFAULTTONEAREST), &mi);
    // The monitor under the cursor; the band windows cover it.
    monitor = mi.rcMonitor;
    log = scratch.path() + L"\\engine.log";
  }
  void TearDown() override {
    // Programs end before the registration is removed, so the next test starts with no engine
    // registered.
    endAllInstances();
    StandInEngine::unregister();
  }
  // Starts the program with the text destination and the stand-in in `mode`.
  void start(const std::wstring& mode, DWORD language = 0, unsigned maxDimension = 0) {
    engine = std::make_unique<StandInEngine>(mode, log, maxDimension);
    // Destination 6 is the text file, as the picker test confirms.
    setSetting(L"saveto", 6);
    setSetting(L"language_ocr", language);
    q = std::make_unique<Quorvel>();
  }
  void capture() { sendCopyData(q->hwnd(), L"{\"command\":\"capture\"}"); }
  // Waits for exactly n "recognize " lines. The log accumulates across captures within one test,
  // so n counts every recognition so far.
  bool waitRecognitions(int n, std::chrono::milliseconds deadline = 10s) {
    return waitFor([&] { return countStarting(logLines(log), "recognize ") == n; }, deadline);
  }
  int width() const { return monitor.right - monitor.left; }
  int height() const { return monitor.bottom - monitor.top; }

  TempFolder folder, scratch;
  RECT monitor{};
  std::wstring log;
  std::unique_ptr<StandInEngine> engine;
  std::unique_ptr<Quorvel> q;
};

TEST_F(TextRecognition, TheEnginesLanguagesFillThePickerAndTheStoredOneIsSelected) {
  start(L"", 1);
  const std::vector<HWND> combos = pickers(q->hwnd());
  ASSERT_EQ(combos.size(), 5u);
  // Of the five pickers, index 4 holds the languages and index 1 holds the destination.
  const HWND languages = combos[4];
  ASSERT_EQ(::SendMessageW(languages, CB_GETCOUNT, 0, 0), 2);
  EXPECT_EQ(comboText(languages, 0), L"English (United States)");
  EXPECT_EQ(comboText(languages, 1), L"Korean");
  EXPECT_EQ(::SendMessageW(languages, CB_GETCURSEL, 0, 0), 1);
  EXPECT_TRUE(::IsWindowVisible(languages));
  // TXT stays chosen: there are languages.
  EXPECT_EQ(::SendMessageW(combos[1], CB_GETCURSEL, 0, 0), 6);
  // Picking another language stores it.
  ASSERT_TRUE(pickItem(languages, 0));
  // Starts at 99, so a stale 1 can't satisfy the check.
  DWORD stored = 99;
  EXPECT_TRUE(waitFor([&] { return readSetting(L"language_ocr", stored) && stored == 0; }));
}

// Limit 10000, so three times the monitor fits and no side is capped.
TEST_F(TextRecognition, BandsReachTheEngineThreeTimesLargerAndItsLinesAreWrittenInOrder) {
  // An engine with room for three times the monitor.
  start(L"", 0, 10000);
  const std::vector<BandWindow::Band> bands = {
      {0xff0000, 100}, {0x00ff00, 60}, {0x0000ff, 200}, {0x808080, 0}};
  BandWindow window(monitor, bands);
  ASSERT_TRUE(window.waitShown());
  capture();
  const std::wstring file = folder.path() + L"\\Q-001.txt";
  ASSERT_TRUE(waitFor([&] { return ::GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES; }));
  // The bands are 100, 60 and 200 pixels high, plus the rest, each scaled by three. For example,
  // on a 1024×768 monitor w3 is 3072 and the last band is 408 rows, which becomes 1224.
  const int w3 = width() * 3, last = height() - 360;
  const std::string expected = "ff0000 " + std::to_string(w3) + "x300\r\n" + "00ff00 " + std::to_string(w3) +
                               "x180\r\n" + "0000ff " + std::to_string(w3) + "x600\r\n" + "808080 " +
                               std::to_string(w3) + "x" + std::to_string(last * 3) + "\r\n";
  EXPECT_TRUE(waitFor([&] { return fileBytes(file) == expected; })) << fileBytes(file);
  const std::vector<std::string> lines = logLines(log);
  // The single recognize line carries the whole picture's size and the language tag for index 0.
  EXPECT_EQ(
      countStarting(lines, "recognize " + std::to_string(w3) + "x" + std::to_string(height() * 3) + " en-US"),
      1)
      << (lines.empty() ? "" : lines[0]);
  // The engine completed on a thread of its own, not on the window's.
  const DWORD uiThread = ::GetWindowThreadProcessId(q->hwnd(), nullptr);
  ASSERT_EQ(countStarting(lines, "invoke-thread "), 1);
  for (const auto& l : lines) {
    if (l.rfind("invoke-thread ", 0) == 0) {
      EXPECT_NE(std::stoul(l.substr(14)), uiThread);
    }
  }
  // The window is idle again: the next capture is recognised too.
  capture();
  EXPECT_TRUE(waitFor([&] {
    return ::GetFileAttributesW((folder.path() + L"\\Q-002.txt").c_str()) != INVALID_FILE_ATTRIBUTES;
  }));
  EXPECT_EQ(countStarting(logLines(log), "recognize "), 2);
}

// The lines of the text file, without their CR LF.
std::vector<std::string> textLines(const std::string& bytes) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t end = bytes.find("\r\n", at);
    if (end == std::string::npos) break;
    lines.push_back(bytes.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

// The engine refuses a picture wider or taller than its limit (the system's says 2600), so every
// capture reaches it within that limit: three times larger where that fits, as large as fits
// otherwise, smaller when the capture itself is larger than the limit. The monitor here is smaller
// than most, so a smaller limit stands in for a larger screen.
TEST_F(TextRecognition, EveryCaptureStaysWithinTheEnginesMaxImageDimension) {
  constexpr int kAreaMode = 1;
  struct Row {
    const char* name;
    bool area;          // the area frame's interior, else the monitor
    int width, height;  // the interior's size
    unsigned limit;     // 0: the engine's own
    std::vector<BandWindow::Band> bands;
  } rows[] = {
      {"a small area: three times", true, 300, 120, 0, {{0xff0000, 40}, {0x00ff00, 40}, {0x0000ff, 0}}},
      {"a long thin strip: as wide as fits",
       true,
       1200,
       30,
       0,
       {{0xff0000, 10}, {0x00ff00, 10}, {0x0000ff, 0}}},
      {"the monitor: less than three times",
       false,
       0,
       0,
       0,
       {{0xff0000, 100}, {0x00ff00, 60}, {0x0000ff, 200}, {0x808080, 0}}},
      {"a monitor larger than the limit: smaller",
       false,
       0,
       0,
       1000,
       {{0xff0000, 100}, {0x00ff00, 60}, {0x0000ff, 200}, {0x808080, 0}}},
  };
  int files = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.area) {
      setSetting(L"area", kAreaMode);
      // With left 20 and top 150, even the 1200-pixel frame stays on the monitor.
      setSetting(L"left", 20);  // the widest frame stays on the monitor
      setSetting(L"top", 150);
      setSetting(L"width", DWORD(row.width));
      setSetting(L"height", DWORD(row.height));
    } else {
      setSetting(L"area", 0);
    }
    ::DeleteFileW(log.c_str());
    start(L"", 0, row.limit);
    RECT shot = monitor;
    if (row.area) {
      // The interior: inside the 6-pixel ring, below the header.
      HWND frame = nullptr;
      // Waits for the program's area frame to be visible.
      ASSERT_TRUE(waitFor([&] { return (frame = visibleWindowOfClass(q->pid(), L"TFrmArea")) != nullptr; }));
      RECT r{};
      ASSERT_TRUE(waitFor([&] {
        ::GetWindowRect(frame, &r);
        // The frame is 12 pixels wider than its interior, 6 on each side. Waiting for that width
        // means the stored size has been applied.
        return r.right - r.left == row.width + 12;
      }));
      // The interior sits 6 pixels inside the frame's left, right and bottom edges. Its height
      // comes from the row, which leaves the header above it.
      shot = {r.left + 6, r.bottom - 6 - row.height, r.right - 6, r.bottom - 6};
    }
    const int width = shot.right - shot.left, height = shot.bottom - shot.top;
    const unsigned limit = row.limit ? row.limit : kFakeOcrDefaultMaxDimension;
    const quorvel::OcrPictureSize size = quorvel::ocrPictureSize(width, height, limit);
    {
      BandWindow window(shot, row.bands);
      ASSERT_TRUE(window.waitShown());
      capture();
      const std::wstring file = folder.path() + L"\\Q-00" + std::to_wstring(++files) + L".txt";
      // On failure, any message box is captured and dismissed, so its text explains why no file
      // appeared.
      ASSERT_TRUE(waitFor([&] { return ::GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES; }))
          << quorvel::wideToUtf8(takeMessageBox(q->pid(), IDOK, 1s));
      const std::vector<std::string> engineLog = logLines(log);
      // The engine got one picture, within its limit, and using the room it had.
      EXPECT_EQ(countStarting(engineLog, "refuse "), 0);
      ASSERT_EQ(countStarting(engineLog, "recognize "), 1);
      EXPECT_EQ(countStarting(engineLog, "recognize " + std::to_string(size.width) + "x" +
                                             std::to_string(size.height) + " "),
                1)
          << engineLog.back();
      EXPECT_LE(unsigned(size.width), limit);
      EXPECT_LE(unsigned(size.height), limit);
      // The longer side is three times the capture's longer side, capped at the limit. For the
      // last row's limit of 1000, that side is 1000.
      EXPECT_EQ(unsigned(std::max(size.width, size.height)),
                std::min(limit, unsigned(std::max(width, height)) * 3));
      // Its lines, in order: one per band, as wide as the picture and as tall as the band scaled.
      std::vector<std::string> lines;
      ASSERT_TRUE(waitFor([&] { return (lines = textLines(fileBytes(file))).size() == row.bands.size(); }))
          << fileBytes(file);
      // Both sides share one scale. A band's reported height is its pixel height times this scale,
      // give or take 2, which allows for blending at band edges.
      const double scale = double(size.height) / height;
      int top = 0;
      for (std::size_t i = 0; i < lines.size(); ++i) {
        const BandWindow::Band& band = row.bands[i];
        // The last band takes whatever height is left, as the window paints it.
        const int bandHeight = i + 1 == row.bands.size() ? height - top : band.height;
        top += bandHeight;
        char colour[8];
        // Six lower-case hex digits, matching the engine's lines such as "ff0000". Eight bytes
        // hold the digits and the null.
        std::snprintf(colour, sizeof colour, "%06x", unsigned(band.colour));
        const std::string prefix = std::string(colour) + " " + std::to_string(size.width) + "x";
        ASSERT_EQ(lines[i].rfind(prefix, 0), 0u) << lines[i] << " is not " << prefix << "...";
        EXPECT_NEAR(std::stod(lines[i].substr(prefix.size())), bandHeight * scale, 2.0) << lines[i];
      }
    }
    // Both are reset before the next row's start(). Otherwise assigning a new StandInEngine would
    // build the new one first, and the old one's destructor would then delete the keys and
    // variables just set.
    q.reset();
    engine.reset();
  }
}

// A script asks for text while the window keeps its own destination: the answer is the text file
// it named, and it comes once the engine has answered and the file is written.
TEST_F(TextRecognition, AScriptAsksForTextIntoAFileOfItsOwn) {
  // Destination 0 is PNG, so only the script's request asks for text.
  engine = std::make_unique<StandInEngine>(L"", log, 10000);
  setSetting(L"saveto", 0);
  q = std::make_unique<Quorvel>();
  const std::vector<BandWindow::Band> bands = {{0xff0000, 100}, {0x808080, 0}};
  BandWindow window(monitor, bands);
  ASSERT_TRUE(window.waitShown());
  const std::wstring file = scratch.path() + L"\\text.txt";
  // The script names its own output file, and it exits only after the file is written.
  const QvctlRun run = runQvctl(L"capture --to txt --out \"" + file + L"\"");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The standard output is the file's path followed by CR LF.
  EXPECT_EQ(run.out, quorvel::wideToUtf8(file) + "\r\n");
  const std::vector<std::string> lines = textLines(fileBytes(file));
  ASSERT_EQ(lines.size(), 2u) << fileBytes(file);
  EXPECT_EQ(lines[0].substr(0, 7), "ff0000 ");
  // Nothing goes to the save folder.
  EXPECT_TRUE(folder.files().empty()) << "nothing in the save folder";
  // The window's own destination picker still shows PNG.
  EXPECT_EQ(::SendMessageW(pickers(q->hwnd())[1], CB_GETCURSEL, 0, 0), 0) << "the destination stays PNG";
}

TEST_F(TextRecognition, AnEngineErrorSaysOcrFailedAndWritesNothing) {
  // In "error" mode the engine reports a failure.
  start(L"error");
  capture();
  HWND box = nullptr;
  ASSERT_TRUE(waitFor([&] { return (box = findMessageBox(q->pid())) != nullptr; }));
  // The box shows the capture-failure prefix followed by the recognition-failure reason.
  EXPECT_TRUE(waitFor([&] { return messageBoxText(box) == kFailed + kOcrFailed; }))
      << quorvel::wideToUtf8(messageBoxText(box));
  pressButton(box, IDOK);
  EXPECT_TRUE(folder.files().empty());
  // Idle again: the next trigger starts another recognition.
  ASSERT_TRUE(waitFor([&] { return !::IsWindow(box); }));
  capture();
  // Two, because the log still holds the first recognition.
  EXPECT_TRUE(waitRecognitions(2));
  EXPECT_EQ(takeMessageBox(q->pid()), kFailed + kOcrFailed);
  EXPECT_TRUE(folder.files().empty());
}

TEST_F(TextRecognition, ATriggerDuringRecognitionIsDroppedAndAnEngineThatNeverAnswersEndsAtTheDeadline) {
  start(L"never");
  // In "never" mode the engine never answers on its own.
  capture();
  ASSERT_TRUE(waitRecognitions(1));
  // Both of these triggers arrive while the first recognition is pending, and they must start
  // nothing.
  capture();
  capture();
  // The deadline is the only end of this recognition; meanwhile nothing else started.
  EXPECT_EQ(takeMessageBox(q->pid(), IDOK, 60s), kFailed + kOcrFailed);
  EXPECT_EQ(countStarting(logLines(log), "recognize "), 1);
  EXPECT_TRUE(waitFor([&] { return countStarting(logLines(log), "cancel") == 1; }));
  EXPECT_TRUE(folder.files().empty());
  // Captures are accepted again.
  capture();
  EXPECT_TRUE(waitRecognitions(2));
}

TEST_F(TextRecognition, AFileThatCannotBeWrittenIsAFailedCaptureAndTheWindowGoesIdle) {
  // The folder exists when the program starts but is removed before the capture, so only writing
  // the file fails.
  const std::wstring gone = folder.path() + L"\\gone";
  ::CreateDirectoryW(gone.c_str(), nullptr);
  setSetting(L"path", gone);
  start(L"");
  ASSERT_TRUE(::RemoveDirectoryW(gone.c_str()));
  capture();
  const std::wstring text = takeMessageBox(q->pid());
  // Capture failure is reported, but not recognition failure: the engine did answer.
  EXPECT_EQ(text.rfind(kFailed, 0), 0u) << quorvel::wideToUtf8(text);
  EXPECT_EQ(text.find(kOcrFailed), std::wstring::npos);
  ::CreateDirectoryW(gone.c_str(), nullptr);
  // With the folder back, the next capture succeeds. It is numbered Q-001 because no earlier file
  // was written.
  capture();
  EXPECT_TRUE(waitFor(
      [&] { return ::GetFileAttributesW((gone + L"\\Q-001.txt").c_str()) != INVALID_FILE_ATTRIBUTES; }));
}

TEST_F(TextRecognition, AStoredLanguageBeyondTheListLeavesNoneChosenAndTheCaptureIsRefused) {
  start(L"", 5);
  const HWND languages = pickers(q->hwnd())[4];
  EXPECT_EQ(::SendMessageW(languages, CB_GETCOUNT, 0, 0), 2);
  EXPECT_EQ(::SendMessageW(languages, CB_GETCURSEL, 0, 0), -1);
  capture();
  EXPECT_EQ(takeMessageBox(q->pid()), kFailed + L"인식할 언어가 선택되지 않았습니다");
  EXPECT_EQ(countStarting(logLines(log), "recognize "), 0);
}

TEST_F(TextRecognition, WithoutAnEngineThePickerStaysEmptyAndTextFallsBackToPng) {
  // No start() is called, so no engine is registered.
  setSetting(L"saveto", 0);
  q = std::make_unique<Quorvel>();
  const std::vector<HWND> combos = pickers(q->hwnd());
  ASSERT_EQ(combos.size(), 5u);
  EXPECT_EQ(::SendMessageW(combos[4], CB_GETCOUNT, 0, 0), 0);
  // The pick runs on another thread so this thread can dismiss the message box it brings up. The
  // thread is joined once the box is gone.
  std::thread pick([&] { pickItem(combos[1], 6); });
  EXPECT_EQ(takeMessageBox(q->pid()), L"OCR 을 지원하지 않는 윈도우 환경입니다.");
  pick.join();
  // The destination falls back to 0, which is PNG, and the language picker is hidden.
  EXPECT_EQ(::SendMessageW(combos[1], CB_GETCURSEL, 0, 0), 0);
  EXPECT_FALSE(::IsWindowVisible(combos[4]));
  DWORD saveto = 99;
  // The fallback is stored as well, not only shown.
  EXPECT_TRUE(waitFor([&] { return readSetting(L"saveto", saveto) && saveto == 0; }));
}

}  // namespace
}  // namespace qvtest
