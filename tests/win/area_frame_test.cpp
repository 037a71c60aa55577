// The area mode: the frame over the screen, its hollow interior as the capture, moving and
// resizing it with the mouse and the keys, its menu, and the size dialog.
#include <gtest/gtest.h>

#include <oleacc.h>

#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "harness_win.h"
#include "two_monitors_win.h"
#include "ui/dpi.h"

namespace qvtest {
namespace {

constexpr int kAreaMode = 1;

RECT windowRect(HWND h) {
  RECT r{};
  ::GetWindowRect(h, &r);
  return r;
}

DWORD setting(const wchar_t* name) {
  DWORD v = 0xFFFFFFFF;
  readSetting(name, v);
  return v;
}

// A plain window of the test that counts the left presses it gets.
class ClickTarget {
 public:
  explicit ClickTarget(const RECT& r) {
    HINSTANCE inst = ::GetModuleHandleW(nullptr);
    auto wc = quorvel::sizedStruct<WNDCLASSEXW>();
    wc.lpfnWndProc = &ClickTarget::wndProc;
    wc.hInstance = inst;
    wc.hbrBackground = static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = L"QvTestClickTarget";
    ::RegisterClassExW(&wc);
    hwnd_ =
        ::CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, L"QvTestClickTarget", L"", WS_POPUP | WS_VISIBLE,
                          r.left, r.top, r.right - r.left, r.bottom - r.top, nullptr, nullptr, inst, nullptr);
    clicks = 0;
  }
  ~ClickTarget() { ::DestroyWindow(hwnd_); }
  static inline int clicks = 0;
  static inline POINT last{};

 private:
  static LRESULT CALLBACK wndProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_LBUTTONDOWN) {
      ++clicks;
      last = {static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
      ::ClientToScreen(h, &last);
    }
    return ::DefWindowProcW(h, msg, wp, lp);
  }
  HWND hwnd_;
};

// Whether the thread of `h` runs the system's move or size loop, or a menu.
bool threadIn(HWND h, DWORD flag) {
  auto info = quorvel::sizedStruct<GUITHREADINFO>();
  return ::GetGUIThreadInfo(::GetWindowThreadProcessId(h, nullptr), &info) && (info.flags & flag);
}
bool inMoveSize(HWND h) {
  return threadIn(h, GUI_INMOVESIZE);
}

class AreaFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    // Windows' own default: the window follows a drag (and the tests can wait for it to).
    ::SystemParametersInfoW(SPI_SETDRAGFULLWINDOWS, TRUE, nullptr, SPIF_UPDATEINIFILE | SPIF_SENDCHANGE);
    startFromSettings(L"ko", 1, folder.path());
    setSetting(L"area", kAreaMode);
    setSetting(L"left", 200);
    setSetting(L"top", 150);
    setSetting(L"width", 300);
    setSetting(L"height", 200);
  }
  void TearDown() override {
    for (WORD k : {VK_SHIFT, VK_CONTROL, VK_MENU}) keyEvent(k, false);
    mouseButton(0, false);
    endAllInstances();
  }

  // Waits for the frame of the running instance to show.
  HWND shownFrame(const Quorvel& q) {
    HWND frame = nullptr;
    waitFor([&] { return (frame = visibleWindowOfClass(q.pid(), L"TFrmArea")) != nullptr; });
    if (frame) header = quorvel::ui::scaleToDpi(25, static_cast<int>(::GetDpiForWindow(frame)));
    return frame;
  }
  bool frameAt(HWND frame, int left, int top, int width, int height) {
    return waitFor(
        [&] {
          const RECT r = windowRect(frame);
          return r.left == left && r.top == top && r.right - r.left == width + 12 &&
                 r.bottom - r.top == height + header + 12;
        },
        3s);
  }
  bool storedAs(int left, int top, int width, int height) {
    return waitFor(
        [&] {
          return setting(L"left") == DWORD(left) && setting(L"top") == DWORD(top) &&
                 setting(L"width") == DWORD(width) && setting(L"height") == DWORD(height);
        },
        3s);
  }
  // Right-clicks the header and waits for the menu.
  bool openFrameMenu(const Quorvel& q, HWND frame) {
    const RECT r = windowRect(frame);
    mouseMoveTo(r.left + 30, r.top + header / 2);
    mouseButton(1, true);
    mouseButton(1, false);
    return waitFor([&] {
      return visibleWindowOfClass(q.pid(), L"#32768") != nullptr && threadIn(frame, GUI_INMENUMODE);
    });
  }
  // Chooses a menu item by walking up from the bottom: 1 is "감추기", 2 "설정하기", 3 the third size.
  bool chooseFromBottom(const Quorvel& q, HWND frame, int stepsUp) {
    if (!openFrameMenu(q, frame)) return false;
    for (int i = 0; i < stepsUp; ++i) pressKey(VK_UP);
    pressKey(VK_RETURN);
    return waitFor([&] { return visibleWindowOfClass(q.pid(), L"#32768") == nullptr; });
  }

  TempFolder folder;
  int header = 25;
};

// Every pixel of the file is the pattern's pixel at the interior.
int mismatchesWithPattern(const std::wstring& file, const RECT& interior) {
  Image png;
  if (!decodeImage(file, png)) return -1;
  if (png.width != interior.right - interior.left || png.height != interior.bottom - interior.top) return -2;
  return PatternWindow::mismatches(png, interior.left, interior.top);
}

TEST_F(AreaFrame, CaptureHoldsExactlyTheInteriorAlsoWhileTheFrameIsHidden) {
  PatternWindow pattern(RECT{0, 0, 1024, 768});
  ASSERT_TRUE(pattern.waitShown());
  Quorvel q;
  HWND frame = shownFrame(q);
  ASSERT_NE(frame, nullptr) << "the stored mode shows the frame at start";
  ASSERT_TRUE(frameAt(frame, 200, 150, 300, 200));
  EXPECT_TRUE(::GetWindowLongW(frame, GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_EQ(::GetWindow(frame, GW_OWNER), nullptr) << "a top-level window of its own";
  EXPECT_EQ(windowText(frame), L"영역지정 - Quorvel");
  const RECT interior{206, 150 + header + 6, 506, 150 + header + 206};

  // On the screen: the header band, the ring's pure red outline, its pulsing fill, and the
  // pattern through the interior.
  EXPECT_TRUE(waitFor(
      [&] {
        return grabScreen(RECT{200, 150, 201, 151}).pixel(0, 0) == 0x400000;
      },
      3s))
      << "header";
  EXPECT_TRUE(waitFor(
      [&] {
        return grabScreen(RECT{200, 300, 201, 301}).pixel(0, 0) == 0xFF0000;
      },
      3s))
      << "outline";
  std::set<uint32_t> fills;
  waitFor(
      [&] {
        const uint32_t c = grabScreen(RECT{203, 300, 204, 301}).pixel(0, 0);
        if ((c & 0xFFFF) == 0 && (c >> 16) >= 140) fills.insert(c);
        return fills.size() >= 3;
      },
      5s);
  EXPECT_GE(fills.size(), 3u) << "the ring pulses between dark and bright red";
  const Image through = grabScreen(interior);
  int shown = 0;
  for (int y = 0; y < through.height; ++y)
    for (int x = 0; x < through.width; ++x)
      shown += through.pixel(x, y) == PatternWindow::colorAt(interior.left + x, interior.top + y);
  EXPECT_EQ(shown, through.width * through.height) << "the screen shows through the interior";

  ASSERT_EQ(sendCopyData(q.hwnd(), L"{\"command\":\"capture\"}"), 1);
  ASSERT_EQ(folder.files(), std::vector<std::wstring>{L"Q-001.png"});
  EXPECT_EQ(mismatchesWithPattern(folder.path() + L"\\Q-001.png", interior), 0) << "exactly the interior";

  // "감추기" hides the frame and keeps the mode; the capture still takes the interior.
  ASSERT_TRUE(chooseFromBottom(q, frame, 1));
  EXPECT_TRUE(waitFor([&] { return !::IsWindowVisible(frame); }));
  EXPECT_EQ(::SendMessageW(pickers(q.hwnd())[0], CB_GETCURSEL, 0, 0), kAreaMode);
  EXPECT_EQ(setting(L"area"), DWORD(kAreaMode));
  ASSERT_TRUE(pattern.waitShown()) << "the menu and the frame are gone from the screen";
  ASSERT_EQ(sendCopyData(q.hwnd(), L"{\"command\":\"capture\"}"), 1);
  ASSERT_EQ(folder.files(), (std::vector<std::wstring>{L"Q-001.png", L"Q-002.png"}));
  EXPECT_EQ(mismatchesWithPattern(folder.path() + L"\\Q-002.png", interior), 0);

  // Picking the mode again shows it; another mode hides it.
  ASSERT_TRUE(pickItem(pickers(q.hwnd())[0], 0));
  ASSERT_TRUE(pickItem(pickers(q.hwnd())[0], kAreaMode));
  EXPECT_TRUE(waitFor([&] { return ::IsWindowVisible(frame) != FALSE; }));
  ASSERT_TRUE(pickItem(pickers(q.hwnd())[0], 3));
  EXPECT_TRUE(waitFor([&] { return !::IsWindowVisible(frame); }));
}

TEST_F(AreaFrame, ClickInTheInteriorReachesTheWindowBehind) {
  ClickTarget target(RECT{100, 100, 700, 600});
  Quorvel q;
  HWND frame = shownFrame(q);
  ASSERT_NE(frame, nullptr);
  ASSERT_TRUE(frameAt(frame, 200, 150, 300, 200));
  ::SetWindowPos(frame, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  const POINT inside{350, 150 + header + 100};
  mouseMoveTo(inside.x, inside.y);
  mouseButton(0, true);
  mouseButton(0, false);
  ASSERT_TRUE(waitFor([&] { return ClickTarget::clicks == 1; })) << "the click passes through";
  EXPECT_EQ(ClickTarget::last.x, inside.x);
  EXPECT_EQ(ClickTarget::last.y, inside.y);
  EXPECT_TRUE(frameAt(frame, 200, 150, 300, 200)) << "the frame did not move";
}

// Presses the left button at `from`, moves the pointer to `to` in two steps once the system's
// loop runs, and lets go.
void dragWith(HWND frame, POINT from, POINT to) {
  mouseMoveTo(from.x, from.y);
  mouseButton(0, true);
  waitFor([&] { return inMoveSize(frame); });
  // Each step is let go only once the window has followed it.
  for (const POINT p : {POINT{(from.x + to.x) / 2, (from.y + to.y) / 2}, to}) {
    const RECT before = windowRect(frame);
    mouseMoveTo(p.x, p.y);
    waitFor(
        [&] {
          const RECT now = windowRect(frame);
          return !::EqualRect(&before, &now);
        },
        3s);
  }
  mouseButton(0, false);
  waitFor([&] { return !inMoveSize(frame); });
}

TEST_F(AreaFrame, MouseResizesByTheRingAndMovesByTheHeaderAndBothAreStored) {
  Quorvel q;
  HWND frame = shownFrame(q);
  ASSERT_NE(frame, nullptr);
  ASSERT_TRUE(frameAt(frame, 200, 150, 300, 200));
  // The bottom-right corner of the ring, 2 pixels in: 40 right, 30 down.
  const RECT r = windowRect(frame);
  dragWith(frame, {r.right - 2, r.bottom - 2}, {r.right + 38, r.bottom + 28});
  EXPECT_TRUE(frameAt(frame, 200, 150, 340, 230))
      << windowRect(frame).right << "," << windowRect(frame).bottom;
  EXPECT_TRUE(storedAs(200, 150, 340, 230));

  // The header: 50 right, 20 down.
  dragWith(frame, {r.left + 30, r.top + header / 2}, {r.left + 80, r.top + header / 2 + 20});
  EXPECT_TRUE(frameAt(frame, 250, 170, 340, 230));
  EXPECT_TRUE(storedAs(250, 170, 340, 230)) << "stored when the drag ends";

  // Dragged down to the smallest frame: a 2 x 2 interior.
  const RECT now = windowRect(frame);
  dragWith(frame, {now.right - 2, now.bottom - 2}, {now.left - 100, now.top - 100});
  EXPECT_TRUE(frameAt(frame, 250, 170, 2, 2));
  EXPECT_TRUE(storedAs(250, 170, 2, 2));
  // The size dialog's current-size fields keep 64 ... 9999.
  const auto edits = childrenOfClass(windowOfClass(q.pid(), L"TFrmSize"), L"Edit");
  ASSERT_EQ(edits.size(), 8u);
  EXPECT_EQ(windowText(edits[0]), L"64");
  EXPECT_EQ(windowText(edits[1]), L"64");
}

TEST_F(AreaFrame, ArrowKeysMoveWithShiftResizeByOneWithCtrlByTenAndAltF4DoesNothing) {
  Quorvel q;
  HWND frame = shownFrame(q);
  ASSERT_NE(frame, nullptr);
  ASSERT_TRUE(frameAt(frame, 200, 150, 300, 200));
  // A click on the header gives the frame the focus.
  mouseMoveTo(230, 150 + header / 2);
  mouseButton(0, true);
  mouseButton(0, false);
  ASSERT_TRUE(waitFor([&] { return ::GetForegroundWindow() == frame; }));

  pressKey(VK_LEFT);
  pressKey(VK_DOWN);
  EXPECT_TRUE(frameAt(frame, 199, 151, 300, 200)) << "moved by a pixel each";
  EXPECT_TRUE(storedAs(200, 150, 300, 200)) << "a move by key waits for the next resize";

  keyEvent(VK_SHIFT, true);
  pressKey(VK_RIGHT);
  pressKey(VK_UP);
  keyEvent(VK_SHIFT, false);
  EXPECT_TRUE(frameAt(frame, 199, 151, 301, 199));
  EXPECT_TRUE(storedAs(199, 151, 301, 199)) << "stored with the resize";

  keyEvent(VK_CONTROL, true);
  pressKey(VK_LEFT);
  pressKey(VK_DOWN);
  keyEvent(VK_CONTROL, false);
  EXPECT_TRUE(frameAt(frame, 199, 151, 291, 209));

  keyEvent(VK_SHIFT, true);
  keyEvent(VK_CONTROL, true);
  pressKey(VK_RIGHT);
  keyEvent(VK_CONTROL, false);
  keyEvent(VK_SHIFT, false);
  EXPECT_TRUE(frameAt(frame, 199, 151, 292, 209)) << "Shift wins over Ctrl";

  keyEvent(VK_MENU, true);
  pressKey(VK_F4);
  keyEvent(VK_MENU, false);
  pressKey(VK_RIGHT);  // a key after Alt+F4: the frame is still there to take it
  EXPECT_TRUE(frameAt(frame, 200, 151, 292, 209));
  EXPECT_TRUE(::IsWindowVisible(frame)) << "Alt+F4 does nothing";
  EXPECT_EQ(::SendMessageW(pickers(q.hwnd())[0], CB_GETCURSEL, 0, 0), kAreaMode);

  // Down to a 100 x 50 interior: the size label shows the dialog's field, which keeps 64.
  keyEvent(VK_CONTROL, true);
  for (int i = 0; i < 19; ++i) pressKey(VK_LEFT);
  for (int i = 0; i < 16; ++i) pressKey(VK_UP);
  keyEvent(VK_CONTROL, false);
  keyEvent(VK_SHIFT, true);
  pressKey(VK_LEFT);
  pressKey(VK_LEFT);
  pressKey(VK_DOWN);
  keyEvent(VK_SHIFT, false);
  EXPECT_TRUE(frameAt(frame, 200, 151, 100, 50));
  EXPECT_TRUE(waitFor([&] { return childWithText(frame, L"100x64") != nullptr; }));
}

TEST_F(AreaFrame, StoredRectangleSurvivesARestartAndOneOutsideTheScreenIsReset) {
  {
    Quorvel q;
    HWND frame = shownFrame(q);
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(frameAt(frame, 200, 150, 300, 200));
  }
  {
    Quorvel q;
    HWND frame = shownFrame(q);
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frameAt(frame, 200, 150, 300, 200)) << "the same place after a restart";
  }
  const int screenW = ::GetSystemMetrics(SM_CXSCREEN), screenH = ::GetSystemMetrics(SM_CYSCREEN);
  const int left = ::GetSystemMetrics(SM_XVIRTUALSCREEN);
  struct Row {
    int left, top, width, height;
    const char* what;
  };
  const Row rows[] = {
      {left, 150, 300, 200, "touching the virtual screen's left edge"},
      {-5000, 150, 300, 200, "on a monitor that is gone"},
      {200, 150, screenW, 200, "wider than the screen"},
  };
  const int defLeft = (screenW - 480) / 2, defTop = (screenH - 360) / 2;
  for (const Row& row : rows) {
    setSetting(L"left", static_cast<DWORD>(row.left));
    setSetting(L"top", static_cast<DWORD>(row.top));
    setSetting(L"width", static_cast<DWORD>(row.width));
    setSetting(L"height", static_cast<DWORD>(row.height));
    Quorvel q;
    HWND frame = shownFrame(q);
    ASSERT_NE(frame, nullptr) << row.what;
    EXPECT_TRUE(frameAt(frame, defLeft, defTop, 480, 360)) << row.what;
    EXPECT_TRUE(storedAs(defLeft, defTop, 480, 360)) << row.what << ": the default is stored at once";
    q.quit();
  }
}

// Two monitors, the other one left of and above the primary: the frame goes there and captures
// there, and a stored frame is checked against the whole virtual screen, not the primary.
using TwoMonitorsAreaFrame = OnTwoMonitors<AreaFrame>;

TEST_F(TwoMonitorsAreaFrame, MovedOntoTheSecondaryItCapturesThereAndComesBackThere) {
  const RECT& s = layout.secondary;
  ASSERT_TRUE(s.left < 0 || s.top < 0) << "the other monitor lies left of or above the primary";
  PatternWindow pattern(layout.virtualScreen);
  ASSERT_TRUE(pattern.waitShown());
  POINT target{};  // where the header drag puts the frame's top-left corner: well inside the secondary
  {
    Quorvel q;
    HWND frame = shownFrame(q);
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(frameAt(frame, 200, 150, 300, 200));
    const RECT r = windowRect(frame);
    target = {s.left + 101, s.top + 57};
    dragWith(frame, {r.left + 30, r.top + header / 2}, {target.x + 30, target.y + header / 2});
    // Wine's move loop now and then ends a drag across two monitors where its first step crossed
    // (the last move never reaches it): the user drags on from there, as many times as that takes.
    for (int again = 0; again < 3 && !frameAt(frame, target.x, target.y, 300, 200); ++again) {
      const RECT now = windowRect(frame);
      dragWith(frame, {now.left + 30, now.top + header / 2}, {target.x + 30, target.y + header / 2});
    }
    ASSERT_TRUE(frameAt(frame, target.x, target.y, 300, 200))
        << windowRect(frame).left << "," << windowRect(frame).top;
    EXPECT_TRUE(storedAs(target.x, target.y, 300, 200))
        << "negative numbers are stored as they are; stored: " << int(setting(L"left")) << ", "
        << int(setting(L"top")) << ", " << setting(L"width") << " x " << setting(L"height");
    EXPECT_EQ(::MonitorFromWindow(frame, MONITOR_DEFAULTTONULL),
              ::MonitorFromPoint({s.left, s.top}, MONITOR_DEFAULTTONULL))
        << "on the secondary";

    const RECT interior{target.x + 6, target.y + header + 6, target.x + 306, target.y + header + 206};
    ASSERT_EQ(sendCopyData(q.hwnd(), L"{\"command\":\"capture\"}"), 1);
    ASSERT_EQ(folder.files(), std::vector<std::wstring>{L"Q-001.png"});
    EXPECT_EQ(mismatchesWithPattern(folder.path() + L"\\Q-001.png", interior), 0) << "exactly the interior";
  }
  Quorvel q;
  HWND frame = shownFrame(q);
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(frameAt(frame, target.x, target.y, 300, 200)) << "back on the secondary after a restart";
}

TEST_F(TwoMonitorsAreaFrame, AStoredFrameIsResetOnlyWhenItLeavesTheWholeVirtualScreen) {
  const RECT& d = layout.virtualScreen;
  const RECT& s = layout.secondary;
  const int screenW = ::GetSystemMetrics(SM_CXSCREEN), screenH = ::GetSystemMetrics(SM_CYSCREEN);
  const int defLeft = (screenW - 480) / 2, defTop = (screenH - 360) / 2;
  // The stored outer corner with the stored interior size must lie strictly inside the virtual screen.
  struct Row {
    int left, top, width, height;
    bool kept;
    const char* what;
  };
  const Row rows[] = {
      {s.left + 40, s.top + 30, 300, 200, true, "on the secondary, at negative coordinates"},
      {-150, 100, 400, 200, true, "across both monitors"},
      {d.left + 1, d.top + 1, 300, 200, true, "one pixel inside the virtual screen's top-left corner"},
      {d.right - 301, d.bottom - 201, 300, 200, true, "one pixel inside its bottom-right corner"},
      {d.left, s.top + 30, 300, 200, false, "touching the virtual screen's left edge"},
      {s.left + 40, d.top, 300, 200, false, "touching its top edge"},
      {d.right - 300, 100, 300, 200, false, "touching its right edge"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    setSetting(L"left", static_cast<DWORD>(row.left));
    setSetting(L"top", static_cast<DWORD>(row.top));
    setSetting(L"width", static_cast<DWORD>(row.width));
    setSetting(L"height", static_cast<DWORD>(row.height));
    Quorvel q;
    HWND frame = shownFrame(q);
    ASSERT_NE(frame, nullptr);
    if (row.kept) {
      EXPECT_TRUE(frameAt(frame, row.left, row.top, row.width, row.height));
      EXPECT_TRUE(storedAs(row.left, row.top, row.width, row.height));
    } else {
      EXPECT_TRUE(frameAt(frame, defLeft, defTop, 480, 360)) << "the default, centred on the primary";
      EXPECT_TRUE(storedAs(defLeft, defTop, 480, 360)) << "and stored at once";
    }
    q.quit();
  }
}

TEST_F(AreaFrame, CloseGlyphSwitchesToFullScreen) {
  Quorvel q;
  HWND frame = shownFrame(q);
  ASSERT_NE(frame, nullptr);
  ASSERT_TRUE(frameAt(frame, 200, 150, 300, 200));
  const RECT r = windowRect(frame);
  // The glyph: 16 x 16 at (58, 5) of the right header panel, 80 wide.
  const int scale16 = quorvel::ui::scaleToDpi(16, static_cast<int>(::GetDpiForWindow(frame)));
  const int gx = r.right - quorvel::ui::scaleToDpi(80, ::GetDpiForWindow(frame)) +
                 quorvel::ui::scaleToDpi(58, ::GetDpiForWindow(frame)) + scale16 / 2;
  const int gy = r.top + quorvel::ui::scaleToDpi(5, ::GetDpiForWindow(frame)) + scale16 / 2;
  EXPECT_TRUE(waitFor(
      [&] {
        return grabScreen(RECT{gx, gy, gx + 1, gy + 1}).pixel(0, 0) == 0xFFFFFF;
      },
      3s))
      << "a white cross";
  mouseMoveTo(gx, gy);
  mouseButton(0, true);
  mouseButton(0, false);
  EXPECT_TRUE(waitFor([&] { return !::IsWindowVisible(frame); }));
  EXPECT_EQ(::SendMessageW(pickers(q.hwnd())[0], CB_GETCURSEL, 0, 0), 0) << "full screen";
  EXPECT_TRUE(waitFor([&] { return setting(L"area") == 0; }));
}

// The size dialog, opened through the frame's "설정하기".
class SizeDialog : public AreaFrame {
 protected:
  HWND openDialog(const Quorvel& q, HWND frame) {
    // Keys sent while the menu is not yet the one taking them (under Wine, after a menu of the
    // tray has just closed) can be lost: the menu closes with nothing chosen, and is opened again.
    HWND dialog = nullptr;
    for (int attempt = 0; attempt < 2 && !dialog; ++attempt) {
      if (!chooseFromBottom(q, frame, 2)) continue;
      waitFor([&] { return (dialog = visibleWindowOfClass(q.pid(), L"TFrmSize")) != nullptr; });
    }
    return dialog;
  }
  static void clickOn(HWND h) {
    const RECT r = windowRect(h);
    mouseMoveTo((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    mouseButton(0, true);
    mouseButton(0, false);
  }
  // Clicks into a field, replaces its text by typing, and leaves the focus there.
  // A field that has the focus already (the dialog gives it to its first field) is not clicked: the
  // click could arrive after the selection below and put the caret inside the old text.
  static void typeInto(HWND edit, const std::wstring& text) {
    if (focusOf(edit) != edit) {
      clickOn(edit);
      ASSERT_TRUE(waitFor([&] { return focusOf(edit) == edit; })) << "the click gave the field the focus";
    }
    ::SendMessageW(edit, EM_SETSEL, 0, -1);
    typeText(text);
  }
};

TEST_F(SizeDialog, ApplyingPresetTwoResizesTheInteriorAndStoresAllThreePresets) {
  Quorvel q;
  HWND frame = shownFrame(q);
  ASSERT_NE(frame, nullptr);
  HWND dialog = openDialog(q, frame);
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(::GetWindowLongW(dialog, GWL_EXSTYLE) & WS_EX_TOPMOST);
  // The spin edits and buttons of the dialog in creation order: per group width, height, button.
  const auto edits = childrenOfClass(dialog, L"Edit");
  const auto buttons = childrenOfClass(dialog, L"Button");
  ASSERT_EQ(edits.size(), 8u);
  // The current size and the stored (default) presets.
  const std::vector<std::wstring> want = {L"300", L"200", L"320", L"240", L"640", L"480", L"720", L"480"};
  for (std::size_t i = 0; i < edits.size(); ++i) EXPECT_EQ(windowText(edits[i]), want[i]) << "field " << i;
  std::vector<HWND> applies;
  for (HWND b : buttons)
    if (windowText(b) == L"적용") applies.push_back(b);
  ASSERT_EQ(applies.size(), 4u);

  typeInto(edits[4], L"800");
  typeInto(edits[5], L"600");
  EXPECT_EQ(setting(L"width_2"), 0xFFFFFFFFu) << "nothing stored before an apply";
  clickOn(applies[2]);
  EXPECT_TRUE(frameAt(frame, 200, 150, 800, 600));
  EXPECT_TRUE(waitFor([&] {
    return setting(L"width_1") == 320 && setting(L"height_1") == 240 && setting(L"width_2") == 800 &&
           setting(L"height_2") == 600 && setting(L"width_3") == 720 && setting(L"height_3") == 480;
  }));
  EXPECT_TRUE(storedAs(200, 150, 800, 600));
  EXPECT_EQ(windowText(edits[0]), L"800") << "the current size follows the frame";
  EXPECT_EQ(windowText(edits[1]), L"600");

  // The frame's second size item applies what the second preset's fields hold.
  typeInto(edits[0], L"300");
  typeInto(edits[1], L"200");
  clickOn(applies[0]);
  ASSERT_TRUE(frameAt(frame, 200, 150, 300, 200));
  ASSERT_TRUE(chooseFromBottom(q, frame, 4));  // 640x480, renamed 800x600
  EXPECT_TRUE(frameAt(frame, 200, 150, 800, 600));
}

// From the keyboard alone: the modeless dialog opens on its first field; Tab visits each group's
// width, height and button in reading order and comes round, Shift+Tab goes back; Escape closes it.
TEST_F(SizeDialog, TabWalksEveryFieldAndButtonInReadingOrderAndEscapeCloses) {
  Quorvel q;
  HWND frame = shownFrame(q);
  ASSERT_NE(frame, nullptr);
  HWND dialog = openDialog(q, frame);
  ASSERT_NE(dialog, nullptr);
  const auto edits = childrenOfClass(dialog, L"Edit");
  std::vector<HWND> applies;
  for (HWND b : childrenOfClass(dialog, L"Button"))
    if (windowText(b) == L"적용") applies.push_back(b);
  ASSERT_EQ(edits.size(), 8u);
  ASSERT_EQ(applies.size(), 4u);
  std::vector<HWND> stops;
  for (std::size_t g = 0; g < 4; ++g) stops.insert(stops.end(), {edits[2 * g], edits[2 * g + 1], applies[g]});
  ASSERT_TRUE(bringToForeground(dialog));
  EXPECT_TRUE(waitFor([&] { return focusOf(dialog) == edits[0]; })) << describeWindow(focusOf(dialog));
  const HWND start = focusOf(dialog);
  const auto forward = tabWalk(dialog, 12);
  EXPECT_TRUE(goesRound(stops, start, forward, false)) << "Tab visited " << describeWindows(forward);
  const auto backward = tabWalk(dialog, 12, /*backwards=*/true);
  EXPECT_TRUE(goesRound(stops, start, backward, true)) << "Shift+Tab visited " << describeWindows(backward);
  for (HWND h : stops) {
    const AccessibleInfo info = accessibleInfo(h);
    EXPECT_FALSE(info.name.empty()) << describeWindow(h);
    EXPECT_EQ(info.role,
              _wcsicmp(classNameOf(h).c_str(), L"Edit") == 0 ? ROLE_SYSTEM_TEXT : ROLE_SYSTEM_PUSHBUTTON)
        << describeWindow(h);
  }
  pressKey(VK_ESCAPE);
  EXPECT_TRUE(waitFor([&] { return !::IsWindowVisible(dialog); })) << "Escape closes the dialog";
}

TEST_F(SizeDialog, TypedSizesAreClampedWhenTheFieldLosesTheFocusAndLettersReadAs64) {
  Quorvel q;
  HWND frame = shownFrame(q);
  ASSERT_NE(frame, nullptr);
  HWND dialog = openDialog(q, frame);
  ASSERT_NE(dialog, nullptr);
  const auto edits = childrenOfClass(dialog, L"Edit");
  ASSERT_EQ(edits.size(), 8u);
  HWND apply = childWithText(dialog, L"적용");
  ASSERT_NE(apply, nullptr);

  typeInto(edits[0], L"20000");
  typeInto(edits[1], L"abc");
  clickOn(apply);
  EXPECT_TRUE(frameAt(frame, 200, 150, 9999, 64));
  EXPECT_TRUE(waitFor([&] { return windowText(edits[0]) == L"9999" && windowText(edits[1]) == L"64"; }))
      << windowText(edits[0]) << " x " << windowText(edits[1]);
  EXPECT_TRUE(storedAs(200, 150, 9999, 64));

  // Closing the dialog hides it; the frame's menu shows it again.
  ::PostMessageW(dialog, WM_CLOSE, 0, 0);
  EXPECT_TRUE(waitFor([&] { return !::IsWindowVisible(dialog); }));
  EXPECT_TRUE(::IsWindow(dialog));
}

TEST_F(SizeDialog, TextsFollowALanguageSwitch) {
  Quorvel q;
  HWND frame = shownFrame(q);
  ASSERT_NE(frame, nullptr);
  HWND dialog = visibleWindowOfClass(q.pid(), L"TFrmSize");
  EXPECT_EQ(dialog, nullptr) << "hidden at start";
  ASSERT_TRUE(chooseFromTrayMenu(q.pid(), {4, 2}));  // 언어 설정 > English
  EXPECT_TRUE(waitFor([&] {
    std::wstring language;
    return readSetting(L"language", language) && language == L"en";
  }));
  dialog = openDialog(q, frame);  // "Setting" is still the second item from the bottom
  ASSERT_NE(dialog, nullptr);
  for (const wchar_t* text :
       {L"Current state", L"Custom #1", L"Custom #3", L"Width :", L"Height :", L"Apply"})
    EXPECT_NE(childWithText(dialog, text), nullptr) << text;
  EXPECT_EQ(windowText(dialog), L"Size setting");
  EXPECT_EQ(windowText(frame), L"Capture area - Quorvel") << "the frame's title follows too";
}

// The header of the frame as the screen shows it, once the frame has painted all it had to and
// the picture has stayed the same for a moment.
Image settledHeader(HWND frame, int header) {
  Image last;
  auto since = std::chrono::steady_clock::now();
  waitFor(
      [&] {
        ::SendMessageTimeoutW(frame, WM_NULL, 0, 0, SMTO_BLOCK, 5000, nullptr);
        ::RedrawWindow(frame, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
        const RECT r = windowRect(frame);
        Image now = grabScreen(RECT{r.left, r.top, r.right, r.top + header});
        if (now.width != last.width || now.bgra != last.bgra) {
          last = std::move(now);
          since = std::chrono::steady_clock::now();
          return false;
        }
        return std::chrono::steady_clock::now() - since >= 300ms;
      },
      10s);
  return last;
}

// Where two pictures of a header differ first, or empty when they are the same.
std::string firstDifference(const Image& a, const Image& b) {
  if (a.width != b.width || a.height != b.height)
    return std::to_string(a.width) + " x " + std::to_string(a.height) + " against " +
           std::to_string(b.width) + " x " + std::to_string(b.height);
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x)
      if (a.pixel(x, y) != b.pixel(x, y)) {
        char text[96];
        std::snprintf(text, sizeof text, "(%d, %d) is 0x%06X, on a frame just shown 0x%06X", x, y,
                      a.pixel(x, y), b.pixel(x, y));
        return text;
      }
  return "";
}

// The test's stand-in encoder as ffmpeg.exe beside the program (see qv_child): it reports one
// second and records until it is told to stop.
struct StandInEncoder {
  std::wstring path = programPath(L"ffmpeg.exe");
  StandInEncoder() { ::CopyFileW(programPath(L"qv_child.exe").c_str(), path.c_str(), FALSE); }
  ~StandInEncoder() {
    endAllInstances();
    ::DeleteFileW(path.c_str());
    ::DeleteFileW(programPath(L"ffmpeg-args.txt").c_str());
  }
};

// After each way of resizing the frame, its header looks as on a frame just shown at that size:
// the size label, and the recording time centred over its panel, not a stale copy of the time
// left at the old centre beside a clipped new one.
class FrameHeader : public SizeDialog {
 protected:
  struct Resize {
    const char* what;
    std::function<bool(HWND frame, HWND dialog)> run;
    int width, height;  // the interior it gives
  };
  std::vector<Resize> resizes(const Quorvel& q, bool byTheRing) {
    // The size dialog's fields in creation order: width, height of the current size, then of the
    // three presets; each group's apply button.
    const auto apply = [this](HWND dialog, int group, const wchar_t* width, const wchar_t* height) {
      const auto edits = childrenOfClass(dialog, L"Edit");
      std::vector<HWND> applies;
      for (HWND b : childrenOfClass(dialog, L"Button"))
        if (windowText(b) == L"적용") applies.push_back(b);
      if (edits.size() != 8 || applies.size() != 4) return false;
      typeInto(edits[2 * group], width);
      typeInto(edits[2 * group + 1], height);
      clickOn(applies[group]);
      return true;
    };
    std::vector<Resize> rows = {
        {"the size dialog's apply, larger", [=](HWND, HWND d) { return apply(d, 0, L"520", L"260"); }, 520,
         260},
        {"the size dialog's apply, smaller", [=](HWND, HWND d) { return apply(d, 0, L"330", L"200"); }, 330,
         200},
        {"the first preset from the frame's menu",
         [this, &q](HWND f, HWND) { return chooseFromBottom(q, f, 5); }, 320, 240},
        {"the third preset from the frame's menu",
         [this, &q](HWND f, HWND) { return chooseFromBottom(q, f, 3); }, 720, 480},
    };
    if (byTheRing)
      rows.push_back({"a drag of the ring's bottom right corner",
                      [](HWND f, HWND) {
                        const RECT r = windowRect(f);
                        dragWith(f, {r.right - 2, r.bottom - 2}, {r.right - 242, r.bottom - 82});
                        return true;
                      },
                      480, 400});
    return rows;
  }

  void expectHeadersAsShown(const Quorvel& q, HWND frame, bool byTheRing) {
    HWND dialog = openDialog(q, frame);
    ASSERT_NE(dialog, nullptr);
    const RECT at = windowRect(frame);
    for (const Resize& r : resizes(q, byTheRing)) {
      ASSERT_TRUE(r.run(frame, dialog)) << r.what;
      ASSERT_TRUE(frameAt(frame, at.left, at.top, r.width, r.height)) << r.what;
      const Image resized = settledHeader(frame, header);
      // The same frame shown afresh.
      ::ShowWindow(frame, SW_HIDE);
      ASSERT_TRUE(waitFor([&] { return !::IsWindowVisible(frame); })) << r.what;
      ::ShowWindow(frame, SW_SHOWNOACTIVATE);
      ASSERT_TRUE(waitFor([&] { return ::IsWindowVisible(frame) != FALSE; })) << r.what;
      const Image shown = settledHeader(frame, header);
      EXPECT_EQ(firstDifference(resized, shown), "") << r.what;
    }
  }
};

TEST_F(FrameHeader, AfterEveryKindOfResizeLooksAsOnAFrameShownAtThatSize) {
  Quorvel q;
  HWND frame = shownFrame(q);
  ASSERT_NE(frame, nullptr);
  ASSERT_TRUE(frameAt(frame, 200, 150, 300, 200));
  ASSERT_NE(childWithText(frame, L"[REC] 00:00:00"), nullptr);
  expectHeadersAsShown(q, frame, /*byTheRing=*/true);
}

TEST_F(FrameHeader, WhileRecordingAfterEveryResizeLooksAsOnAFrameShownAtThatSize) {
  StandInEncoder encoder;
  setSetting(L"saveto", 5);  // MP4
  Quorvel q;
  HWND frame = shownFrame(q);
  ASSERT_NE(frame, nullptr);
  ASSERT_TRUE(frameAt(frame, 200, 150, 300, 200));
  ASSERT_EQ(sendCopyData(q.hwnd(), L"{\"command\":\"capture\"}"), 1);
  ASSERT_TRUE(waitFor([&] { return childWithText(frame, L"[REC] 00:00:01") != nullptr; }, 20s))
      << "the recording shows its time in the header";
  // The ring does not resize while recording; the dialog and the menu do.
  expectHeadersAsShown(q, frame, /*byTheRing=*/false);
}

}  // namespace
}  // namespace qvtest
