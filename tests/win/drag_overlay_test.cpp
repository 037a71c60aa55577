// The drag mode end to end: the real quorvel.exe freezes a screen covered with a known pattern, the
// test drags with SendInput, and checks what the overlay shows and what lands in the file.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "capture/dim.h"
#include "harness_win.h"
#include "two_monitors_win.h"
#include "support/wide_strings_win.h"

namespace qvtest {
namespace {

RECT virtualScreen() {
  const int x = ::GetSystemMetrics(SM_XVIRTUALSCREEN), y = ::GetSystemMetrics(SM_YVIRTUALSCREEN);
  return {x, y, x + ::GetSystemMetrics(SM_CXVIRTUALSCREEN), y + ::GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

uint32_t dimmedColor(uint32_t c) {
  using quorvel::dim::dimmed;
  return uint32_t(dimmed(uint8_t(c >> 16))) << 16 | uint32_t(dimmed(uint8_t(c >> 8))) << 8 |
         dimmed(uint8_t(c));
}

// The rectangle a drag between two screen points selects: the far point's column and row outside.
RECT spanned(POINT a, POINT b) {
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

std::string str(const RECT& r) {
  return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) + ", " +
         std::to_string(r.bottom) + ")";
}

bool inside(const RECT& r, int x, int y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// A topmost window of one colour, which the test can change and push above other topmost windows.
class ColourWindow {
 public:
  ColourWindow(const RECT& r, uint32_t colour) : colour_(colour) {
    HINSTANCE inst = ::GetModuleHandleW(nullptr);
    registerWindowClass(L"QvTestColour", &ColourWindow::wndProc);
    hwnd_ =
        ::CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, L"QvTestColour", L"", WS_POPUP,
                          r.left, r.top, r.right - r.left, r.bottom - r.top, nullptr, nullptr, inst, this);
    ::ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
    ::UpdateWindow(hwnd_);
  }
  ~ColourWindow() { ::DestroyWindow(hwnd_); }
  ColourWindow(const ColourWindow&) = delete;
  ColourWindow& operator=(const ColourWindow&) = delete;

  void setColour(uint32_t colour) {
    colour_ = colour;
    ::InvalidateRect(hwnd_, nullptr, FALSE);
  }
  // Above every topmost window, the way a program that wants to stay on top does it.
  void pushToTop() const {
    ::SetWindowPos(hwnd_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
    ::UpdateWindow(hwnd_);
  }

 private:
  static LRESULT CALLBACK wndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE)
      ::SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams));
    if (msg == WM_PAINT) {
      auto* self = reinterpret_cast<ColourWindow*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
      const quorvel::PaintDc paint(hwnd);
      const uint32_t c = self->colour_;
      const quorvel::UniqueBrush brush(::CreateSolidBrush(RGB(c >> 16, c >> 8 & 0xFF, c & 0xFF)));
      RECT client;
      ::GetClientRect(hwnd, &client);
      ::FillRect(paint.get(), &client, brush.get());
      return 0;
    }
    if (msg == WM_ERASEBKGND) return 1;
    return ::DefWindowProcW(hwnd, msg, wp, lp);
  }
  HWND hwnd_ = nullptr;
  uint32_t colour_;
};

// quorvel.exe in drag mode saving PNG files, over a screen that shows the test pattern
// everywhere.
class DragOverlay : public ::testing::Test {
 protected:
  void SetUp() override {
    startFromSettings(L"ko", 1);
    setSetting(L"area", 2);    // drag
    setSetting(L"saveto", 0);  // PNG
    setSetting(L"path", folder.path());
    pattern = std::make_unique<PatternWindow>(screen);
    ASSERT_TRUE(pattern->waitShown());
    q = std::make_unique<Quorvel>();
    // The main window came up after the pattern and may cover it: the pattern goes back on top.
    ::SetWindowPos(pattern->hwnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
    ASSERT_TRUE(pattern->waitShown());
  }
  void TearDown() override {
    mouseButton(0, false);  // a failed test must not leave the button down
    endAllInstances();
  }

  // Triggers a capture and waits for the overlay to show the frozen screen, all of it dimmed.
  HWND open() {
    trigger = std::make_unique<AsyncSend>(q->hwnd(), WM_COPYDATA, 0, L"{\"command\":\"capture\"}");
    HWND overlay = nullptr;
    const bool opened = waitFor([&] {
      overlay = windowOfClass(q->pid(), L"TFrmDrag");
      return overlay && ::IsWindowVisible(overlay);
    });
    EXPECT_TRUE(opened) << "no overlay";
    EXPECT_TRUE(waitForDisplay({})) << "the overlay does not show the frozen screen dimmed: " << lastMismatch;
    return overlay;
  }

  bool overlayOpen() const {
    HWND overlay = windowOfClass(q->pid(), L"TFrmDrag");
    return overlay && ::IsWindowVisible(overlay);
  }

  // The screen shows the pattern at full brightness inside `selection` (screen coordinates) and
  // dimmed everywhere else; lastMismatch says where it does not.
  bool displayShows(const RECT& selection) {
    const Image shot = grabScreen(screen);
    for (int y = 0; y < shot.height; ++y)
      for (int x = 0; x < shot.width; ++x) {
        const int sx = screen.left + x, sy = screen.top + y;
        const uint32_t frozen = PatternWindow::colorAt(sx, sy);
        const uint32_t expected = inside(selection, sx, sy) ? frozen : dimmedColor(frozen);
        if (shot.pixel(x, y) != expected) {
          char text[120];
          std::snprintf(text, sizeof text, "(%d, %d) is 0x%06X, expected 0x%06X", sx, sy, shot.pixel(x, y),
                        expected);
          lastMismatch = text;
          return false;
        }
      }
    return true;
  }
  bool waitForDisplay(const RECT& selection) {
    auto said = std::chrono::steady_clock::now();
    return waitFor([&] {
      if (displayShows(selection)) return true;
      // Wine now and then hands a window a stale pointer position after a SendInput move (the
      // X pointer's, which lags behind): the last move is said again until it shows.
      if (pointer && std::chrono::steady_clock::now() - said > 300ms) {
        mouseMoveTo(pointer->x, pointer->y);
        said = std::chrono::steady_clock::now();
      }
      return false;
    });
  }
  void moveTo(POINT p) {
    pointer = p;
    mouseMoveTo(p.x, p.y);
  }

  // Presses the left button at `from` and moves to `to`, waiting until the overlay shows the
  // selection; releasing is left to the caller.
  void pressAndMove(POINT from, POINT to, int button = 0) {
    moveTo(from);
    mouseButton(button, true);
    moveTo({(from.x + to.x) / 2, (from.y + to.y) / 2});
    moveTo(to);
  }
  void drag(POINT from, POINT to) {
    pressAndMove(from, to);
    EXPECT_TRUE(waitForDisplay(spanned(from, to))) << lastMismatch;
    mouseButton(0, false);
  }

  // Waits for the trigger to come back (the overlay has closed and the capture is delivered).
  bool finished() {
    return waitFor([&] { return trigger && trigger->done(); });
  }

  // The first pixel of a saved file that is not the pattern of `selection`; empty when all are.
  std::string fileMismatch(const std::wstring& name, const RECT& selection) {
    Image png;
    if (!decodeImage(folder.path() + L"\\" + name, png)) return "the file does not decode";
    if (png.width != selection.right - selection.left || png.height != selection.bottom - selection.top)
      return "the file is " + std::to_string(png.width) + " x " + std::to_string(png.height) +
             ", the selection " + str(selection);
    for (int y = 0; y < png.height; ++y)
      for (int x = 0; x < png.width; ++x)
        if (png.pixel(x, y) != PatternWindow::colorAt(selection.left + x, selection.top + y))
          return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") differs";
    return "";
  }

  TempFolder folder;
  const RECT screen = virtualScreen();
  std::unique_ptr<PatternWindow> pattern;
  std::unique_ptr<Quorvel> q;
  std::unique_ptr<AsyncSend> trigger;
  std::string lastMismatch;
  std::optional<POINT> pointer;  // where the last move went
};

TEST_F(DragOverlay, EveryDirectionOfADragSavesTheFrozenPixelsOfTheSelection) {
  const POINT a{screen.left + 140, screen.top + 90}, b{screen.left + 517, screen.top + 333};
  struct Row {
    const char* name;
    POINT from, to;
  } rows[] = {
      {"down and to the right", a, b},
      {"up and to the left", b, a},
      {"down and to the left", {b.x, a.y}, {a.x, b.y}},
  };
  int n = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    open();
    drag(r.from, r.to);
    ASSERT_TRUE(finished());
    const std::wstring name = L"Q-00" + std::to_wstring(++n) + L".png";
    ASSERT_EQ(folder.files().size(), std::size_t(n));
    EXPECT_EQ(fileMismatch(name, spanned(a, b)), "");
    EXPECT_EQ(findMessageBox(q->pid()), nullptr);
  }
}

TEST_F(DragOverlay, OutsideTheSelectionTheOverlayShowsTheFrozenScreenDimmed) {
  open();
  const POINT from{screen.left + 300, screen.top + 200}, to{screen.left + 700, screen.top + 450};
  pressAndMove(from, to);
  EXPECT_TRUE(waitForDisplay(spanned(from, to))) << lastMismatch;
  // Back over the press point and beyond it: the picture follows, dimming what it left.
  const POINT back{screen.left + 200, screen.top + 120};
  moveTo(back);
  EXPECT_TRUE(waitForDisplay(spanned(from, back))) << lastMismatch;
  pressKey(VK_ESCAPE);
  ASSERT_TRUE(finished());
  EXPECT_TRUE(folder.files().empty());
}

TEST_F(DragOverlay, ClicksAndStraightDragsKeepTheOverlayOpen) {
  open();
  const POINT p{screen.left + 250, screen.top + 250};
  struct Row {
    const char* name;
    POINT to;
  } rows[] = {
      {"a click", p},
      {"straight across", {p.x + 200, p.y}},
      {"straight down", {p.x, p.y + 150}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    pressAndMove(p, r.to);
    mouseButton(0, false);
    // Whatever the release did has been done once the overlay answers the next press.
    const POINT probe{p.x + 7, p.y + 5};
    pressAndMove(p, probe);
    ASSERT_TRUE(waitForDisplay(spanned(p, probe))) << lastMismatch;
    moveTo(r.to);  // released on the line again
    ASSERT_TRUE(waitForDisplay({})) << lastMismatch;
    mouseButton(0, false);
    EXPECT_TRUE(overlayOpen());
    EXPECT_TRUE(folder.files().empty());
  }
  // A real drag still ends it.
  const POINT end{p.x + 120, p.y + 80};
  drag(p, end);
  ASSERT_TRUE(finished());
  EXPECT_EQ(fileMismatch(L"Q-001.png", spanned(p, end)), "");
}

TEST_F(DragOverlay, EscapeMidDragSavesNothingAndTheNextTriggerWorks) {
  open();
  const POINT from{screen.left + 100, screen.top + 100}, to{screen.left + 400, screen.top + 300};
  pressAndMove(from, to);
  ASSERT_TRUE(waitForDisplay(spanned(from, to))) << lastMismatch;
  pressKey(VK_ESCAPE);
  ASSERT_TRUE(finished()) << "Escape closes the overlay";
  mouseButton(0, false);
  EXPECT_FALSE(overlayOpen());
  EXPECT_TRUE(folder.files().empty());
  EXPECT_EQ(findMessageBox(q->pid()), nullptr) << "a cancel is silent";
  EXPECT_EQ(trigger->result(), 1);

  open();
  drag(from, to);
  ASSERT_TRUE(finished());
  EXPECT_EQ(fileMismatch(L"Q-001.png", spanned(from, to)), "");
}

TEST_F(DragOverlay, ClosingTheOverlayAnyOtherWayCancelsToo) {
  // The system close key, for one: nothing is saved and nothing fails.
  HWND overlay = open();
  ::PostMessageW(overlay, WM_CLOSE, 0, 0);
  ASSERT_TRUE(finished());
  EXPECT_TRUE(folder.files().empty());
  EXPECT_EQ(findMessageBox(q->pid()), nullptr) << "no failure for an empty picture";

  open();
  const POINT from{screen.left + 50, screen.top + 60}, to{screen.left + 90, screen.top + 100};
  drag(from, to);
  ASSERT_TRUE(finished());
  EXPECT_EQ(fileMismatch(L"Q-001.png", spanned(from, to)), "");
}

TEST_F(DragOverlay, AnotherProgramBecomingActiveCancels) {
  open();
  const POINT from{screen.left + 100, screen.top + 100}, to{screen.left + 300, screen.top + 200};
  pressAndMove(from, to);
  ASSERT_TRUE(waitForDisplay(spanned(from, to))) << lastMismatch;
  // The test program's own window becomes the active one, as after Alt+Tab.
  HWND other = ::CreateWindowExW(0, L"Static", L"another program", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                 200, 100, nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
  ::SetForegroundWindow(other);
  EXPECT_TRUE(finished()) << "the overlay is still open";
  mouseButton(0, false);
  ::DestroyWindow(other);
  EXPECT_TRUE(folder.files().empty());
  EXPECT_EQ(findMessageBox(q->pid()), nullptr);
}

// Windows gives the foreground only to the program the user is in: a drag started from a script
// while another program is in front opens an overlay the system refuses to activate, until the user
// clicks it. Wine never refuses; a thread hook on the instance makes it refuse the same way.
class RefusedActivation {
 public:
  explicit RefusedActivation(HWND of) {
    module_ = ::LoadLibraryW((testFolder() + L"\\refuse_activation\\refuse_activation.dll").c_str());
    const auto proc = module_ ? reinterpret_cast<HOOKPROC>(
                                    reinterpret_cast<void*>(::GetProcAddress(module_, "refuseActivation")))
                              : nullptr;
    if (proc) hook_ = ::SetWindowsHookExW(WH_CBT, proc, module_, ::GetWindowThreadProcessId(of, nullptr));
  }
  ~RefusedActivation() {
    if (hook_) ::UnhookWindowsHookEx(hook_);
    if (module_) ::FreeLibrary(module_);
  }
  RefusedActivation(const RefusedActivation&) = delete;
  RefusedActivation& operator=(const RefusedActivation&) = delete;
  bool installed() const { return hook_ != nullptr; }

 private:
  HMODULE module_ = nullptr;
  HHOOK hook_ = nullptr;
};

// A window of the test program, standing for the program the user is in. It lies beyond the right
// edge of the screen, out of every picture the tests check.
class OtherProgram {
 public:
  explicit OtherProgram(int left)
      : hwnd_(::CreateWindowExW(0, L"Static", L"another program", WS_OVERLAPPEDWINDOW | WS_VISIBLE, left, 0,
                                200, 100, nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr)) {}
  ~OtherProgram() { ::DestroyWindow(hwnd_); }
  OtherProgram(const OtherProgram&) = delete;
  OtherProgram& operator=(const OtherProgram&) = delete;
  // Brings it to the front, as the user does; answers whether it is there.
  bool activate() const {
    return waitFor([&] {
      ::SetForegroundWindow(hwnd_);
      return ::GetForegroundWindow() == hwnd_;
    });
  }

 private:
  HWND hwnd_;
};

DWORD foregroundProcess() {
  DWORD pid = 0;
  if (HWND fore = ::GetForegroundWindow()) ::GetWindowThreadProcessId(fore, &pid);
  return pid;
}

class DragOverlayRefused : public DragOverlay {
 protected:
  // Opens the overlay from a script while another program is in front and the system refuses the
  // instance the foreground; false (with the test skipped) where the refusal cannot be made.
  bool openRefused() {
    if (!other.activate()) {
      ADD_FAILURE() << "the other program never came to the front";
      return false;
    }
    refusal = std::make_unique<RefusedActivation>(q->hwnd());
    if (!refusal->installed()) {
      skipReason = "the refusing hook could not be installed on the instance";
      return false;
    }
    open();
    if (foregroundProcess() == q->pid()) {
      skipReason = "this system gave the instance the foreground despite the refusing hook";
      return false;
    }
    // Proof that the overlay's activity watch has run since, with the overlay inactive: a window
    // that put itself above every other is covered again by the overlay, which the watch keeps on
    // top. (Had the watch cancelled instead, the overlay would be gone.)
    const RECT probe{screen.left + 30, screen.top + 40, screen.left + 31, screen.top + 41};
    ColourWindow cover({probe.left - 10, probe.top - 10, probe.right + 10, probe.bottom + 10}, 0x10E040);
    cover.pushToTop();
    EXPECT_TRUE(waitFor([&] {
      return !overlayOpen() ||
             grabScreen(probe).pixel(0, 0) == dimmedColor(PatternWindow::colorAt(probe.left, probe.top));
    })) << "the overlay never came back on top";
    EXPECT_TRUE(overlayOpen()) << "the overlay closed without having been active";
    EXPECT_NE(foregroundProcess(), q->pid()) << "the hook let the instance take the foreground";
    return overlayOpen();
  }

  OtherProgram other{screen.right + 100};
  std::unique_ptr<RefusedActivation> refusal;
  std::string skipReason;
};

TEST_F(DragOverlayRefused, ADragStartedWhileAnotherProgramIsInFrontStaysOpenAndWorks) {
  if (!openRefused()) {
    if (!skipReason.empty()) GTEST_SKIP() << skipReason;
    return;
  }
  // The press activates the overlay, as a click does; the drag then goes as ever.
  const POINT from{screen.left + 120, screen.top + 80}, to{screen.left + 420, screen.top + 290};
  drag(from, to);
  ASSERT_TRUE(finished());
  EXPECT_EQ(fileMismatch(L"Q-001.png", spanned(from, to)), "");
  EXPECT_EQ(findMessageBox(q->pid()), nullptr);
}

TEST_F(DragOverlayRefused, LosingTheActivationAClickGaveStillCancels) {
  if (!openRefused()) {
    if (!skipReason.empty()) GTEST_SKIP() << skipReason;
    return;
  }
  // A click (no selection) makes the overlay the active window.
  const POINT p{screen.left + 200, screen.top + 150};
  moveTo(p);
  mouseButton(0, true);
  mouseButton(0, false);
  ASSERT_TRUE(waitFor([&] { return foregroundProcess() == q->pid(); })) << "the click did not activate it";
  ASSERT_TRUE(overlayOpen());
  // Then the user goes to another program.
  ASSERT_TRUE(other.activate());
  EXPECT_TRUE(finished()) << "the overlay is still open";
  EXPECT_FALSE(overlayOpen());
  EXPECT_TRUE(folder.files().empty());
  EXPECT_EQ(findMessageBox(q->pid()), nullptr);
}

TEST_F(DragOverlay, ClosingHandsTheActivationBackToTheWindowThatHadIt) {
  const POINT from{screen.left + 100, screen.top + 100}, to{screen.left + 300, screen.top + 200};
  struct Row {
    const char* how;
    bool select;         // a selection closes the overlay, else Escape
    bool goneMeanwhile;  // the window is closed while the overlay is open
  } rows[] = {
      {"Escape", false, false}, {"a selection", true, false}, {"Escape, the window gone", false, true}};
  // The main window waits in the notification area, as it mostly does while the user works.
  ::ShowWindow(q->hwnd(), SW_HIDE);
  ASSERT_TRUE(waitFor([&] { return !::IsWindowVisible(q->hwnd()); }));
  for (const Row& row : rows) {
    // The window the user works in when the trigger comes: the test program's own, off the screen.
    HWND mine = ::CreateWindowExW(WS_EX_TOOLWINDOW, L"Static", L"the user's window",
                                  WS_OVERLAPPEDWINDOW | WS_VISIBLE, screen.left - 4000, screen.top, 300, 200,
                                  nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    ASSERT_TRUE(waitFor([&] {
      ::SetForegroundWindow(mine);
      return ::GetForegroundWindow() == mine;
    })) << row.how;
    // The overlay opens and takes the activation. (The taskbar may have come up over the pattern
    // for the new window, so only the selection's far corner is looked at: dimmed, then not.)
    trigger = std::make_unique<AsyncSend>(q->hwnd(), WM_COPYDATA, 0, L"{\"command\":\"capture\"}");
    const POINT corner{to.x - 1, to.y - 1};
    const auto cornerShows = [&](uint32_t colour) {
      return grabScreen(RECT{corner.x, corner.y, corner.x + 1, corner.y + 1}).pixel(0, 0) == colour;
    };
    ASSERT_TRUE(waitFor([&] {
      HWND overlay = windowOfClass(q->pid(), L"TFrmDrag");
      return overlay && ::GetForegroundWindow() == overlay &&
             cornerShows(dimmedColor(PatternWindow::colorAt(corner.x, corner.y)));
    })) << row.how;
    if (row.goneMeanwhile) ::DestroyWindow(mine);
    if (row.select) {
      pressAndMove(from, to);
      const bool selected = waitFor([&] {
        if (cornerShows(PatternWindow::colorAt(corner.x, corner.y))) return true;
        mouseMoveTo(to.x, to.y);  // a stale pointer position: the move again
        return false;
      });
      mouseButton(0, false);
      ASSERT_TRUE(selected) << row.how;
    } else {
      pressKey(VK_ESCAPE);
    }
    ASSERT_TRUE(finished()) << row.how;
    if (row.goneMeanwhile) {
      EXPECT_TRUE(q->process().running()) << row.how;
    } else {
      EXPECT_TRUE(waitFor([&] { return ::GetForegroundWindow() == mine; }))
          << row.how << ": the active window is one of class "
          << quorvel::wideToUtf8(classNameOf(::GetForegroundWindow()))
          << (windowOfClass(q->pid(), classNameOf(::GetForegroundWindow()).c_str()) ? " of the program" : "");
      ::DestroyWindow(mine);
    }
  }
  EXPECT_EQ(fileMismatch(L"Q-001.png", spanned(from, to)), "");
}

TEST_F(DragOverlay, AWindowThatChangesDuringTheDragDoesNotChangeTheResult) {
  const RECT changing{screen.left + 300, screen.top + 200, screen.left + 500, screen.top + 320};
  const POINT from{screen.left + 200, screen.top + 150}, to{screen.left + 640, screen.top + 400};
  open();
  pressAndMove(from, to);
  ASSERT_TRUE(waitForDisplay(spanned(from, to))) << lastMismatch;
  // A window that appears and keeps itself above every other one, and then changes, while the
  // button is still down: the screen shows it, the frozen copy does not.
  ColourWindow window(changing, 0x10E040);
  const RECT probe{changing.left + 10, changing.top + 10, changing.left + 11, changing.top + 11};
  ASSERT_TRUE(waitFor([&] {
    window.pushToTop();
    return grabScreen(probe).pixel(0, 0) == 0x10E040;
  })) << "the window never showed";
  window.setColour(0xE04010);
  ASSERT_TRUE(waitFor([&] {
    window.pushToTop();
    return grabScreen(probe).pixel(0, 0) == 0xE04010;
  })) << "the window never changed";
  window.pushToTop();
  mouseButton(0, false);
  ASSERT_TRUE(finished());
  EXPECT_EQ(fileMismatch(L"Q-001.png", spanned(from, to)), "")
      << "the file holds what the screen was at opening";
}

TEST_F(DragOverlay, RightAndMiddleButtonsDoNothing) {
  open();
  const POINT a{screen.left + 100, screen.top + 100}, b{screen.left + 400, screen.top + 300};
  for (int button : {1, 2}) {
    SCOPED_TRACE(button == 1 ? "right" : "middle");
    pressAndMove(a, b, button);
    mouseButton(button, false);
  }
  // The overlay heard those before this press: had either selected or closed, this would show.
  const POINT c{screen.left + 420, screen.top + 310}, d{screen.left + 500, screen.top + 360};
  pressAndMove(c, d);
  ASSERT_TRUE(waitForDisplay(spanned(c, d))) << lastMismatch;
  EXPECT_TRUE(folder.files().empty());
  mouseButton(0, false);
  ASSERT_TRUE(finished());
  EXPECT_EQ(folder.files(), std::vector<std::wstring>{L"Q-001.png"});
  EXPECT_EQ(fileMismatch(L"Q-001.png", spanned(c, d)), "");
}

TEST_F(DragOverlay, TheFloatingDestinationPinsTheSelectionWhereItWasTaken) {
  const auto combos = pickers(q->hwnd());
  ASSERT_GE(combos.size(), 2u);
  ASSERT_TRUE(pickItem(combos[1], 10));  // floating
  open();
  const POINT from{screen.left + 333, screen.top + 222}, to{screen.left + 120, screen.top + 101};
  drag(from, to);
  ASSERT_TRUE(finished());
  HWND pinned = windowOfClass(q->pid(), L"TFrmFloating");
  ASSERT_NE(pinned, nullptr);
  RECT r{};
  ::GetWindowRect(pinned, &r);
  EXPECT_EQ(str(r), str(spanned(from, to))) << "on the virtual screen, exactly over the selection";
  EXPECT_TRUE(folder.files().empty());
}

// The same overlay over two monitors, the other one left of and above the primary: the overlay
// spans the virtual screen, and a selection has the virtual screen's coordinates, negative ones too.
using TwoMonitorsDragOverlay = OnTwoMonitors<DragOverlay>;

TEST_F(TwoMonitorsDragOverlay, ADragFromOneMonitorIntoTheOtherSavesExactlyWhatItCovered) {
  const RECT& s = layout.secondary;
  ASSERT_TRUE(s.left < 0 || s.top < 0) << "the other monitor lies left of or above the primary";
  const auto combos = pickers(q->hwnd());
  ASSERT_GE(combos.size(), 2u);
  // A point well inside the secondary and one well inside the primary.
  const POINT onSecondary{s.left + (s.right - s.left) / 3, s.top + (s.bottom - s.top) / 3};
  const POINT onPrimary{layout.primary.left + 301, layout.primary.top + 203};
  struct Row {
    const char* name;
    POINT from, to;
    bool floating;  // pinned instead of saved, which shows where the selection lies
  } rows[] = {
      {"from the secondary down into the primary", onSecondary, onPrimary, false},
      {"from the primary up into the secondary", onPrimary, onSecondary, false},
      {"from the secondary's outer corner, pinned",
       {s.left, s.left < 0 ? s.bottom - 1 : s.top},
       onPrimary,
       true},
  };
  int files = 0;
  for (const Row& r : rows) {
    const RECT selection = spanned(r.from, r.to);
    SCOPED_TRACE(std::string(r.name) + " " + str(selection));
    ASSERT_TRUE(pickItem(combos[1], r.floating ? 10 : 0));  // floating or PNG
    HWND overlay = open();
    ASSERT_NE(overlay, nullptr);
    RECT bounds{};
    ::GetWindowRect(overlay, &bounds);
    EXPECT_EQ(str(bounds), str(screen)) << "the overlay covers the virtual screen";
    drag(r.from, r.to);
    ASSERT_TRUE(finished());
    EXPECT_EQ(findMessageBox(q->pid()), nullptr);
    if (!r.floating) {
      const std::wstring name = L"Q-00" + std::to_wstring(++files) + L".png";
      ASSERT_EQ(folder.files().size(), std::size_t(files));
      EXPECT_EQ(fileMismatch(name, selection), "");
      continue;
    }
    HWND pinned = windowOfClass(q->pid(), L"TFrmFloating");
    ASSERT_NE(pinned, nullptr);
    RECT at{};
    ::GetWindowRect(pinned, &at);
    EXPECT_EQ(str(at), str(selection)) << "exactly over the selection, at its negative coordinates";
    EXPECT_EQ(folder.files().size(), std::size_t(files));
  }
}

}  // namespace
}  // namespace qvtest
