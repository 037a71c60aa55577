// From a trigger to a delivered file, and the ways it refuses or fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "harness_win.h"

namespace qvtest {
namespace {

// A stand-in "ffmpeg.exe" beside the program for the length of a test: picking MP4 only
// looks for the file.
struct FakeEncoder {
  // The file sits next to the program, under the name the MP4 picker looks for.
  std::wstring path = programPath(L"ffmpeg.exe");
  FakeEncoder() {
    // CREATE_ALWAYS leaves an empty file and replaces any file already there; an empty file is
    // enough because only its presence is checked.
    HANDLE h = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ::CloseHandle(h);
  }
  // Deleting it when the object goes out of scope keeps later tests from seeing an encoder.
  ~FakeEncoder() { ::DeleteFileW(path.c_str()); }
};

class CaptureFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    startFromSettings(L"ko", 1);  // the texts below are the Korean ones
  }
  // Ending every instance after each test keeps a running program, or a box it left open, from
  // carrying into the next test.
  void TearDown() override { endAllInstances(); }
  // A fresh folder per test makes the file lists below exact. With an empty folder, sequential
  // naming starts at 001.
  TempFolder folder;
};

TEST_F(CaptureFlow, CaptureWritesTheScreenAsSequentialPngFiles) {
  setSetting(L"path", folder.path());
  Quorvel q;
  // Cover the monitor under the pointer with a known pattern: the capture must be exactly it.
  POINT pt{};
  ::GetCursorPos(&pt);
  auto mi = quorvel::sizedStruct<MONITORINFO>();
  ::GetMonitorInfoW(::MonitorFromPoint(pt, MONITOR_DEFAULTTONEAREST), &mi);
  const RECT& m = mi.rcMonitor;
  PatternWindow pattern(m);
  ASSERT_TRUE(pattern.waitShown());
  // Each synchronous send returns 1 once that capture is done. That is why the two files can be
  // listed right after the second send, numbered in trigger order.
  ASSERT_EQ(sendCopyData(q.hwnd(), L"{\"command\":\"capture\"}"), 1);
  ASSERT_EQ(sendCopyData(q.hwnd(), L"{\"command\":\"capture\"}"), 1);
  ASSERT_EQ(folder.files(), (std::vector<std::wstring>{L"Q-001.png", L"Q-002.png"}));

  for (const wchar_t* name : {L"Q-001.png", L"Q-002.png"}) {
    Image png;
    std::wstring format;
    ASSERT_TRUE(decodeImage(folder.path() + L"\\" + name, png, &format));
    EXPECT_EQ(format, L"png");
    ASSERT_EQ(png.width, m.right - m.left);
    ASSERT_EQ(png.height, m.bottom - m.top);
    // The decoded image is compared with the pattern shifted by the monitor's origin, so a shifted
    // copy fails as well as a wrong size.
    EXPECT_EQ(PatternWindow::mismatches(png, m.left, m.top), 0)
        << "the file holds exactly the screen's pixels";
  }
}

TEST_F(CaptureFlow, RefusedPairsShowTheNoticeAndCaptureNothing) {
  setSetting(L"path", folder.path());
  FakeEncoder encoder;
  Quorvel q;
  auto combos = pickers(q.hwnd());
  ASSERT_GE(combos.size(), 2u);
  // Each row pairs an item index for the first picker with one for the second. Every pair listed
  // is one the program must refuse.
  struct Row {
    int mode, destination;
  } rows[] = {{2, 5}, {3, 5}, {4, 5}, {5, 10}};
  for (const auto& r : rows) {
    ASSERT_TRUE(pickItem(combos[0], r.mode));
    ASSERT_TRUE(pickItem(combos[1], r.destination));
    // The refusal notice is modal and holds the send until it is dismissed, so the trigger goes
    // out asynchronously while the box is taken.
    AsyncSend send(q.hwnd(), WM_COPYDATA, 0, L"{\"command\":\"capture\"}");
    EXPECT_EQ(takeMessageBox(q.pid()), L"지원하지 않는 캡쳐영역입니다.") << r.mode << "/" << r.destination;
    ASSERT_TRUE(waitFor([&] { return send.done(); }));
    EXPECT_EQ(send.result(), 1);
  }
  // No refused pair wrote anything, even though the folder exists and the encoder file is present.
  EXPECT_TRUE(folder.files().empty());
}

TEST_F(CaptureFlow, MissingFolderReportsTheSystemErrorAndLeavesNoFile) {
  const std::wstring missing = folder.path() + L"\\does-not-exist";
  setSetting(L"path", missing);
  Quorvel q;
  AsyncSend send(q.hwnd(), WM_COPYDATA, 0, L"{\"command\":\"capture\"}");
  const std::wstring text = takeMessageBox(q.pid());
  // rfind with position 0 only matches at the start, so this is a starts-with check on the fixed
  // failure prefix and its two carriage returns.
  ASSERT_EQ(text.rfind(L"캡쳐가 실패하였습니다.\r\r", 0), 0u) << std::string(text.begin(), text.end());
  EXPECT_GT(text.size(), std::wstring(L"캡쳐가 실패하였습니다.\r\r").size())
      << "the system's own text follows";
  ASSERT_TRUE(waitFor([&] { return send.done(); }));
  EXPECT_EQ(send.result(), 1);
  EXPECT_TRUE(folder.files().empty());
  // INVALID_FILE_ATTRIBUTES means the path does not exist after the failed capture.
  EXPECT_EQ(::GetFileAttributesW(missing.c_str()), INVALID_FILE_ATTRIBUTES) << "the folder is never created";
}

TEST_F(CaptureFlow, InvalidCharactersInThePathAreReported) {
  // '|' cannot appear in a Windows file name, so the failure text comes from the program's own
  // path check, not from the system.
  setSetting(L"path", folder.path() + L"\\bad|name");
  Quorvel q;
  AsyncSend send(q.hwnd(), WM_COPYDATA, 0, L"{\"command\":\"capture\"}");
  EXPECT_EQ(takeMessageBox(q.pid()), L"캡쳐가 실패하였습니다.\r\r경로에 쓸 수 없는 문자가 있습니다");
  ASSERT_TRUE(waitFor([&] { return send.done(); }));
  EXPECT_TRUE(folder.files().empty());
}

TEST_F(CaptureFlow, FailureMessageFollowsTheInterfaceLanguage) {
  // The same check with '<', but with English chosen, gives the English form of the message built
  // the same way.
  setSetting(L"language", std::wstring(L"en"));
  setSetting(L"path", folder.path() + L"\\bad<name");
  Quorvel q;
  AsyncSend send(q.hwnd(), WM_COPYDATA, 0, L"{\"command\":\"capture\"}");
  EXPECT_EQ(takeMessageBox(q.pid()), L"Capture failed.\r\rInvalid characters in path");
  ASSERT_TRUE(waitFor([&] { return send.done(); }));
}

TEST_F(CaptureFlow, TriggerWhileACaptureRunsIsDropped) {
  setSetting(L"path", folder.path() + L"\\missing");
  Quorvel q;
  AsyncSend first(q.hwnd(), WM_COPYDATA, 0, L"{\"command\":\"capture\"}");
  HWND box = nullptr;
  // The box handle is kept so that this test, not takeMessageBox, decides when the first capture
  // may finish.
  ASSERT_TRUE(waitFor([&] { return (box = findMessageBox(q.pid())) != nullptr; }));
  // The failure box keeps the first capture running: a second trigger does nothing, at once.
  AsyncSend second(q.hwnd(), WM_COPYDATA, 0, L"{\"command\":\"capture\"}");
  ASSERT_TRUE(waitFor([&] { return second.done(); }));
  EXPECT_EQ(second.result(), 1);
  // The first send is still blocked behind its box, so the second one returned without waiting for
  // it.
  EXPECT_FALSE(first.done());
  pressButton(box, IDOK);
  ASSERT_TRUE(waitFor([&] { return first.done(); }));
  // After the first box closes, no box appears for the second trigger. This shows it was dropped,
  // not queued.
  EXPECT_EQ(findMessageBox(q.pid()), nullptr) << "no second failure box";
  // Idle again: the next trigger runs.
  AsyncSend third(q.hwnd(), WM_COPYDATA, 0, L"{\"command\":\"capture\"}");
  // The folder is still missing, so the third trigger fails again; a box shows that it really ran.
  EXPECT_FALSE(takeMessageBox(q.pid()).empty());
  ASSERT_TRUE(waitFor([&] { return third.done(); }));
}

void createFile(const std::wstring& path, const std::string& bytes = "") {
  // CREATE_NEW fails when the name exists, so this helper never overwrites a file.
  HANDLE h = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  DWORD written = 0;
  if (!bytes.empty()) ::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  ::CloseHandle(h);
}

std::string readAll(const std::wstring& path) {
  // At most the first 4096 bytes are read, which is plenty for the short contents these tests
  // write.
  std::string bytes(4096, '\0');
  HANDLE h = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  DWORD read = 0;
  ::ReadFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
  ::CloseHandle(h);
  // The buffer is cut down to the bytes actually read, so an empty file gives an empty string.
  bytes.resize(read);
  return bytes;
}

TEST_F(CaptureFlow, AStrayFileAtTheLargestNumberDoesNotStopSequentialNaming) {
  setSetting(L"path", folder.path());
  // 2147483647 is INT_MAX, so there is no next number above this file; the names must start again
  // at the lowest free one.
  createFile(folder.path() + L"\\Q-2147483647.png");
  Quorvel q;
  // No number above it: the first free one instead, and no failure box (which would hold the send).
  ASSERT_EQ(sendCopyData(q.hwnd(), L"{\"command\":\"capture\"}"), 1);
  ASSERT_EQ(sendCopyData(q.hwnd(), L"{\"command\":\"capture\"}"), 1);
  // The stray file sorts after Q-002.png because '2' > '0' at the third character.
  EXPECT_EQ(folder.files(), (std::vector<std::wstring>{L"Q-001.png", L"Q-002.png", L"Q-2147483647.png"}));
  Image png;
  EXPECT_TRUE(decodeImage(folder.path() + L"\\Q-001.png", png));
}

TEST_F(CaptureFlow, LeftoverTemporaryFilesDoNotBlockACapture) {
  setSetting(L"path", folder.path());
  setSetting(L"append", 3);  // sequential #2: Q-001.png, whatever lies beside it
  Quorvel q;
  // What an earlier process of the same id could have left behind: the temporary names this
  // instance's first writes of Q-001.png would choose.
  std::vector<std::wstring> stale;
  for (int n = 0; n < 3; ++n) {
    // The name is the target, then pid and counter, then .tmp; for pid 4242 the first is
    // Q-001.png.4242-0.tmp.
    stale.push_back(L"Q-001.png." + std::to_wstring(q.pid()) + L"-" + std::to_wstring(n) + L".tmp");
    createFile(folder.path() + L"\\" + stale.back(), "stale");
  }
  ASSERT_EQ(sendCopyData(q.hwnd(), L"{\"command\":\"capture\"}"), 1);
  auto expected = stale;
  expected.push_back(L"Q-001.png");
  // Q-001.png is a prefix of each stale name, so it sorts first among them.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(folder.files(), expected);
  Image png;
  EXPECT_TRUE(decodeImage(folder.path() + L"\\Q-001.png", png));
  // Each stale file still holds its old bytes, so the capture wrote around them instead of over
  // them.
  for (const auto& name : stale)
    EXPECT_EQ(readAll(folder.path() + L"\\" + name), "stale") << "not ours to touch";
}

// The same flow on a display of two monitors, the other one left of and above the primary.
class TwoMonitorsCaptureFlow : public CaptureFlow {
 protected:
  void SetUp() override {
    // Skipping before the base SetUp means no program instance is started on a one-monitor
    // display.
    if (!layout.two()) GTEST_SKIP() << kOneMonitorOnly;
    CaptureFlow::SetUp();
    setSetting(L"path", folder.path());
  }
  // Member initializers run before SetUp, so the layout is already known when SetUp tests it.
  const Monitors layout = monitors();
};

std::string describe(const RECT& r) {
  char text[80];
  std::snprintf(text, sizeof text, "(%ld, %ld)-(%ld, %ld)", r.left, r.top, r.right, r.bottom);
  return text;
}

TEST_F(TwoMonitorsCaptureFlow, FullScreenTakesTheMonitorUnderThePointerExactlyToThePixel) {
  const RECT& primary = layout.primary;
  const RECT& secondary = layout.secondary;
  // The pointer rows below are built from this arrangement, and they need the secondary left of or
  // above the primary.
  ASSERT_TRUE(secondary.left < 0 || secondary.top < 0)
      << "the other monitor lies left of or above the primary";
  Quorvel q;
  // The pattern over the whole virtual screen, above the main window.
  PatternWindow pattern(layout.virtualScreen);
  ASSERT_TRUE(pattern.waitShown());

  // Where the pointer is, and the monitor whose bounds the capture must have. A point on no
  // monitor takes the nearest one.
  const POINT secondaryOuterCorner = secondary.left < 0 ? POINT{secondary.left, secondary.bottom - 1}
                                                        : POINT{secondary.right - 1, secondary.top};
  // For a secondary at (-1920, 0)-(0, 1080), the first pointer is (-943, 40), the last pixel
  // before the primary is (-1, 540), and the outer corner is (-1920, 1079).
  struct Row {
    const char* where;
    POINT pointer;
    RECT monitor;
  } rows[] = {
      {"inside the secondary", {(secondary.left + secondary.right) / 2 + 17, secondary.top + 40}, secondary},
      {"the secondary's last pixel before the primary",
       secondary.left < 0 ? POINT{secondary.right - 1, (secondary.top + secondary.bottom) / 2}
                          : POINT{(secondary.left + secondary.right) / 2, secondary.bottom - 1},
       secondary},
      {"the secondary's outer corner", secondaryOuterCorner, secondary},
      {"the primary's origin", {primary.left, primary.top}, primary},
      {"on no monitor, next to the secondary",
       secondary.left < 0 ? POINT{secondary.left + 30, secondary.bottom + 20}
                          : POINT{secondary.right + 20, secondary.top + 30},
       secondary},
  };
  // n counts only captures actually taken, so a skipped row does not use up a file number.
  int n = 0;
  for (const Row& row : rows) {
    const RECT& m = row.monitor;
    char trace[160];
    std::snprintf(trace, sizeof trace, "%s (%ld, %ld), monitor %s", row.where, row.pointer.x, row.pointer.y,
                  describe(m).c_str());
    SCOPED_TRACE(trace);
    POINT now{};
    // The move is repeated until GetCursorPos reports exactly the target point.
    const bool moved = waitFor([&] {
      mouseMoveTo(row.pointer.x, row.pointer.y);
      return ::GetCursorPos(&now) && now.x == row.pointer.x && now.y == row.pointer.y;
    });
    // A row is only dropped when its point lies inside the virtual screen's bounding box but on no
    // monitor. Any other failed move fails the assert below.
    if (!moved && ::PtInRect(&layout.virtualScreen, row.pointer) &&
        ::MonitorFromPoint(row.pointer, MONITOR_DEFAULTTONULL) == nullptr) {
      // Windows keeps the pointer on the monitors; this display may let it into the gaps or not.
      std::printf("The pointer cannot rest on no monitor here (it went to (%ld, %ld)): case left out.\n",
                  now.x, now.y);
      continue;
    }
    ASSERT_TRUE(moved) << "the pointer is at (" << now.x << ", " << now.y << ")";
    ASSERT_EQ(sendCopyData(q.hwnd(), L"{\"command\":\"capture\"}"), 1);
    // With five rows, n stays a single digit, so Q-00 plus n gives the three-digit sequential
    // name.
    const std::wstring name = L"Q-00" + std::to_wstring(++n) + L".png";
    ASSERT_EQ(folder.files().size(), std::size_t(n));
    Image png;
    ASSERT_TRUE(decodeImage(folder.path() + L"\\" + name, png));
    ASSERT_EQ(png.width, m.right - m.left);
    ASSERT_EQ(png.height, m.bottom - m.top);
    int mismatches = 0;
    POINT first{-1, -1};
    // Every mismatch is counted, but only the first one's position is recorded for the message.
    for (int y = 0; y < png.height; ++y)
      for (int x = 0; x < png.width; ++x)
        if (png.pixel(x, y) != PatternWindow::colorAt(m.left + x, m.top + y) && mismatches++ == 0)
          first = {x, y};
    EXPECT_EQ(mismatches, 0) << "the file holds exactly the monitor's pixels; the first differs at ("
                             << first.x << ", " << first.y << ")";
  }
  // Only a pointer on no monitor can be skipped, and one row is built that way, so at least four
  // of the five rows must have captured.
  EXPECT_GE(n, 4);
}

}  // namespace
}  // namespace qvtest
