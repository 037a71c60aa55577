// The mark-up editor between a capture and its delivery, and on a floating window's picture: what
// the user draws with the mouse and keys is exactly what the delivered file or window holds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <oleacc.h>

#include "harness_win.h"
#include "markup/editor_view.h"
#include "markup/frm_markup_win.h"
#include "markup/raster.h"
#include "qvctl_run_win.h"
#include "support/com_scope_win.h"
#include "support/scope_exit.h"
#include "support/translate.h"
#include "support/translate_win.h"
#include "support/wide_strings_win.h"
#include "ui/application_win.h"

namespace qvtest {
namespace {

constexpr uint32_t kRed = 0xFF0000;
const std::wstring kCapture = L"{\"command\":\"capture\"}";

RECT monitorUnderPointer() {
  POINT pt{};
  ::GetCursorPos(&pt);
  auto mi = quorvel::sizedStruct<MONITORINFO>();
  ::GetMonitorInfoW(::MonitorFromPoint(pt, MONITOR_DEFAULTTONEAREST), &mi);
  return mi.rcMonitor;
}

// What a picture of the screen over `screen` should hold, pixel by pixel, at picture (x, y).
using Expected = std::function<uint32_t(int x, int y)>;

// The pixels of `img` that differ from `expected`, and the first of them.
std::string differences(const Image& img, const Expected& expected) {
  int n = 0;
  std::string first;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x)
      if (img.pixel(x, y) != expected(x, y) && n++ == 0)
        first = " first at " + std::to_string(x) + "," + std::to_string(y);
  return n == 0 ? "" : std::to_string(n) + " pixels differ" + first;
}

// The 4-pixel red outline inside the box from (l, t) to (r, b), over what `under` shows.
Expected outlined(int l, int t, int r, int b, Expected under) {
  return [=](int x, int y) {
    const bool inside = x >= l && x < r && y >= t && y < b;
    const bool border = inside && (x < l + 4 || x >= r - 4 || y < t + 4 || y >= b - 4);
    return border ? kRed : under(x, y);
  };
}

// The open editor of a running instance, driven as the user does: its picture's view, pointer
// drags on the picture and keys.
class EditorDriver {
 public:
  explicit EditorDriver(DWORD pid) : pid_(pid) {}

  // Waits for the editor to be in front with the picture on the screen (shown as `plain` says):
  // under Wine input sent before a new window shows goes to the window that was there before.
  bool waitOpen(const Expected& plain) {
    return waitFor([&] {
      editor = visibleWindowOfClass(pid_, L"TFrmMarkup");
      view = editor ? ::FindWindowExW(editor, nullptr, L"TMarkupView", nullptr) : nullptr;
      if (!view || ::GetForegroundWindow() != editor) return false;
      origin = {0, 0};
      ::ClientToScreen(view, &origin);
      const Image shot = grabScreen({origin.x, origin.y, origin.x + 64, origin.y + 16});
      for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x)
          if (shot.pixel(x, y) != plain(x, y)) return false;
      return true;
    });
  }
  bool waitClosed() const {
    return waitFor([&] { return !visibleWindowOfClass(pid_, L"TFrmMarkup"); });
  }
  // A drag on the picture from one point to another (picture coordinates: the view is at
  // 100 % and not scrolled when the editor opens), through a few points between; true once the
  // screen shows a change inside the dragged box (a drag nothing came of is repeated).
  bool drag(POINT from, POINT to, const Expected& plain) const {
    const RECT box{origin.x + std::min(from.x, to.x), origin.y + std::min(from.y, to.y),
                   origin.x + std::max(from.x, to.x), origin.y + std::max(from.y, to.y)};
    const auto changed = [&] {
      const Image shot = grabScreen(box);
      for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x)
          if (shot.pixel(x, y) != plain(box.left - origin.x + x, box.top - origin.y + y)) return true;
      return false;
    };
    for (int attempt = 0; attempt < 3; ++attempt) {
      mouseMoveTo(origin.x + from.x, origin.y + from.y);
      mouseButton(0, true);
      for (int i = 1; i <= 4; ++i)
        mouseMoveTo(origin.x + from.x + (to.x - from.x) * i / 4, origin.y + from.y + (to.y - from.y) * i / 4);
      mouseButton(0, false);
      if (waitFor(changed, 2s)) return true;
    }
    return false;
  }
  void ctrl(WORD key) const {
    keyEvent(VK_CONTROL, true);
    pressKey(key);
    keyEvent(VK_CONTROL, false);
  }

  HWND editor = nullptr, view = nullptr;
  POINT origin{};

 private:
  DWORD pid_;
};

class Markup : public ::testing::Test {
 protected:
  void SetUp() override {
    startFromSettings(L"ko", 1, folder.path());
    setSetting(L"markup", 1);
  }
  void TearDown() override { endAllInstances(); }

  // Starts the program and shows the pattern over the monitor under the pointer, above its window.
  void start() {
    q = std::make_unique<Quorvel>();
    monitor = monitorUnderPointer();
    pattern = std::make_unique<PatternWindow>(monitor);
    ASSERT_TRUE(pattern->waitShown());
  }
  // The program's visible windows, for a failure's message.
  std::string windows() const {
    std::string text;
    for (HWND h = ::GetTopWindow(nullptr); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
      DWORD pid = 0;
      ::GetWindowThreadProcessId(h, &pid);
      if (pid != q->pid() || !::IsWindowVisible(h)) continue;
      const std::wstring name = classNameOf(h) + L" '" + windowText(h) + L"' ";
      text += std::string(name.begin(), name.end());
    }
    if (HWND f = ::GetForegroundWindow()) {
      const std::wstring c = classNameOf(f);
      text += "foreground " + std::string(c.begin(), c.end());
    }
    return text;
  }
  Expected screen() const {
    const RECT m = monitor;
    return [m](int x, int y) { return PatternWindow::colorAt(m.left + x, m.top + y); };
  }
  // The one new PNG file's pixels, once it is complete.
  bool newPng(std::size_t before, Image& png) {
    std::wstring name;
    if (!waitFor([&] {
          const auto files = folder.files();
          if (files.size() != before + 1) return false;
          name = files.back();
          return decodeImage(folder.path() + L"\\" + name, png);
        }))
      return false;
    return png.width == monitor.right - monitor.left && png.height == monitor.bottom - monitor.top;
  }

  TempFolder folder;
  RECT monitor{};
  std::unique_ptr<PatternWindow> pattern;
  std::unique_ptr<Quorvel> q;
};

TEST_F(Markup, ACaptureOpensTheEditorAndDeliversExactlyWhatWasDrawn) {
  start();
  EditorDriver editor(q->pid());
  const Expected plain = screen();

  // A capture opens the editor instead of delivering; nothing is written while it is open.
  AsyncSend first(q->hwnd(), WM_COPYDATA, 0, kCapture);
  ASSERT_TRUE(editor.waitOpen(plain));
  EXPECT_TRUE(folder.files().empty());
  // A red rectangle, 4 pixels wide, exactly inside the dragged box.
  pressKey('R');
  ASSERT_TRUE(editor.drag({100, 120}, {300, 250}, plain));
  // Ctrl+C puts that picture on the clipboard and leaves the editor open.
  ::OpenClipboard(nullptr);
  ::EmptyClipboard();
  ::CloseClipboard();
  editor.ctrl('C');
  Image copied;
  EXPECT_TRUE(waitFor([&] { return decodeDib(readClipboard(CF_DIB), copied); }));
  EXPECT_EQ(differences(copied, outlined(100, 120, 300, 250, plain)), "");
  EXPECT_TRUE(visibleWindowOfClass(q->pid(), L"TFrmMarkup"));
  pressKey(VK_RETURN);
  ASSERT_TRUE(editor.waitClosed());
  Image png;
  ASSERT_TRUE(newPng(0, png));
  EXPECT_EQ(differences(png, outlined(100, 120, 300, 250, plain)), "");
  ASSERT_TRUE(waitFor([&] { return first.done(); }));

  // Drawn, undone with Ctrl+Z: the screen exactly.
  ASSERT_TRUE(pattern->waitShown());
  AsyncSend second(q->hwnd(), WM_COPYDATA, 0, kCapture);
  ASSERT_TRUE(editor.waitOpen(plain));
  ASSERT_TRUE(editor.drag({50, 60}, {400, 300}, plain));
  editor.ctrl('Z');
  pressKey(VK_RETURN);
  ASSERT_TRUE(newPng(1, png)) << windows();
  EXPECT_EQ(differences(png, plain), "");
  ASSERT_TRUE(waitFor([&] { return second.done(); }));

  // Pixelated: each block one colour, the rounded average of the pixels it hides; no two rows
  // of a block differ. Redrawn after an undo and a redo (Ctrl+Y) of the same drag.
  ASSERT_TRUE(pattern->waitShown());
  AsyncSend third(q->hwnd(), WM_COPYDATA, 0, kCapture);
  ASSERT_TRUE(editor.waitOpen(plain));
  pressKey('X');
  const RECT region{40, 60, 163, 125};
  ASSERT_TRUE(editor.drag({region.left, region.top}, {region.right, region.bottom}, plain));
  editor.ctrl('Z');
  editor.ctrl('Y');
  editor.ctrl('S');
  ASSERT_TRUE(newPng(2, png));
  const std::vector<int> xs = quorvel::markup::pixelBlockEdges(region.left, region.right - region.left);
  const std::vector<int> ys = quorvel::markup::pixelBlockEdges(region.top, region.bottom - region.top);
  ASSERT_EQ(xs.size(), 13u) << "12 blocks across, the last 13 wide";
  ASSERT_EQ(ys.size(), 7u) << "6 blocks down, the last 15 high";
  const Expected pixelated = [&](int x, int y) {
    if (x < region.left || x >= region.right || y < region.top || y >= region.bottom) return plain(x, y);
    std::size_t i = 0, j = 0;
    while (xs[i + 1] <= x) ++i;
    while (ys[j + 1] <= y) ++j;
    long long sum[3] = {}, n = 0;
    for (int by = ys[j]; by < ys[j + 1]; ++by)
      for (int bx = xs[i]; bx < xs[i + 1]; ++bx, ++n)
        for (int c = 0; c < 3; ++c) sum[c] += (plain(bx, by) >> (8 * c)) & 0xFF;
    uint32_t average = 0;
    for (int c = 0; c < 3; ++c) average |= uint32_t((sum[c] + n / 2) / n) << (8 * c);
    return average;
  };
  EXPECT_EQ(differences(png, pixelated), "");
  for (std::size_t j = 0; j + 1 < ys.size(); ++j)
    for (int y = ys[j] + 1; y < ys[j + 1]; ++y)
      for (int x = region.left; x < region.right; ++x)
        ASSERT_EQ(png.pixel(x, y), png.pixel(x, ys[j])) << "row " << y << " of a block differs at " << x;
  ASSERT_TRUE(waitFor([&] { return third.done(); }));

  // Escape with nothing drawn closes at once; with a mark it asks, and No keeps the editor.
  // Neither delivers anything.
  for (const bool drawn : {false, true}) {
    SCOPED_TRACE(drawn ? "a mark drawn" : "nothing drawn");
    ASSERT_TRUE(pattern->waitShown()) << "the last editor is off the screen before the next capture";
    AsyncSend send(q->hwnd(), WM_COPYDATA, 0, kCapture);
    ASSERT_TRUE(editor.waitOpen(plain)) << windows();
    if (drawn) {
      pressKey('E');
      ASSERT_TRUE(editor.drag({200, 200}, {260, 240}, plain));
      pressKey(VK_ESCAPE);
      EXPECT_EQ(takeMessageBox(q->pid(), IDNO), L"표시한 내용을 버리고 닫을까요?");
      ASSERT_TRUE(editor.waitOpen(plain)) << "No keeps the editor";
      pressKey(VK_ESCAPE);
      EXPECT_EQ(takeMessageBox(q->pid(), IDYES), L"표시한 내용을 버리고 닫을까요?");
    } else {
      pressKey(VK_ESCAPE);
    }
    ASSERT_TRUE(editor.waitClosed());
    ASSERT_TRUE(waitFor([&] { return send.done(); }));
    EXPECT_EQ(folder.files().size(), 3u) << "nothing delivered";
  }

  // A script waiting for its capture hears "cancelled" and fails.
  ASSERT_TRUE(pattern->waitShown());
  QvctlProcess script(L"capture --to png --out \"" + folder.path() + L"\\script.png\"");
  ASSERT_TRUE(editor.waitOpen(plain));
  pressKey(VK_ESCAPE);
  const QvctlRun run = script.finish();
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(firstLine(run.err), "qvctl: cancelled");
  EXPECT_EQ(folder.files().size(), 3u);

  // The tool, colour and width last used are kept for the next time.
  DWORD tool = 0;
  EXPECT_TRUE(readSetting(L"markup_tool", tool) && tool == 3) << "the ellipse, used last: " << tool;
}

TEST_F(Markup, TurnedOffTheCaptureIsDeliveredAtOnce) {
  setSetting(L"markup", DWORD{0});
  start();
  // The plain command returns with the file written, as it always did: no editor came between.
  ASSERT_EQ(sendCopyData(q->hwnd(), kCapture), 1);
  Image png;
  ASSERT_TRUE(newPng(0, png));
  EXPECT_EQ(differences(png, screen()), "");
  EXPECT_EQ(visibleWindowOfClass(q->pid(), L"TFrmMarkup"), nullptr);
}

TEST_F(Markup, AFloatingWindowsMarkUpReplacesItsPictureAndACropPinsThatPart) {
  setSetting(L"markup", DWORD{0});
  setSetting(L"saveto", DWORD{10});  // floating
  start();
  ASSERT_EQ(sendCopyData(q->hwnd(), kCapture), 1);
  HWND floating = nullptr;
  ASSERT_TRUE(
      waitFor([&] { return (floating = visibleWindowOfClass(q->pid(), L"TFrmFloating")) != nullptr; }));

  // Its menu's second item, "Mark up", as a right click and the keyboard choose it.
  EditorDriver editor(q->pid());
  const Expected plain = screen();
  ::PostMessageW(floating, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 5));
  ::PostMessageW(floating, WM_RBUTTONUP, 0, MAKELPARAM(5, 5));
  ASSERT_TRUE(waitFor([] {
    HWND m = ::FindWindowW(L"#32768", nullptr);
    return m && ::IsWindowVisible(m);
  }));
  for (int i = 0; i < 2; ++i) ::PostMessageW(floating, WM_KEYDOWN, VK_DOWN, 0);
  ::PostMessageW(floating, WM_KEYDOWN, VK_RETURN, 0);
  ASSERT_TRUE(editor.waitOpen(plain));
  pressKey('R');
  ASSERT_TRUE(editor.drag({220, 180}, {320, 260}, plain));
  pressKey('C');
  const RECT crop{200, 150, 600, 450};
  // (The crop's box holds the rectangle: a change there proves nothing; the bounds below do.)
  editor.drag({crop.left, crop.top}, {crop.right, crop.bottom}, plain);
  pressKey(VK_RETURN);
  ASSERT_TRUE(editor.waitClosed());

  // The window now pins the cropped part where it was, showing it with the rectangle.
  const RECT expected{monitor.left + crop.left, monitor.top + crop.top, monitor.left + crop.right,
                      monitor.top + crop.bottom};
  RECT bounds{};
  ASSERT_TRUE(waitFor([&] {
    ::GetWindowRect(floating, &bounds);
    return ::EqualRect(&bounds, &expected) != FALSE;
  })) << bounds.left
      << "," << bounds.top << " " << bounds.right << "," << bounds.bottom;
  pattern.reset();  // what shows there now is the floating window's alone
  const Expected under = [&](int x, int y) {
    return PatternWindow::colorAt(expected.left + x, expected.top + y);
  };
  const Expected drawn = outlined(20, 30, 120, 110, under);
  std::string diff;
  EXPECT_TRUE(waitFor([&] { return (diff = differences(grabScreen(expected), drawn)).empty(); }, 5s)) << diff;
}

// The editor's toolbar in English, without the mouse: what a screen reader and a keyboard user meet.
class MarkupToolbar : public Markup {
 protected:
  void SetUp() override {
    startFromSettings(L"en", 1, folder.path());
    setSetting(L"markup", 1);
    ASSERT_TRUE(quorvel::loadTranslationResource()) << "the table the program carries";
    quorvel::setCurrentLanguage(u"en");
  }
  void TearDown() override {
    Markup::TearDown();
    quorvel::clearTranslation();
  }
};

// The window with the keyboard focus in the editor's thread.
HWND focusOf(HWND window) {
  auto info = quorvel::sizedStruct<GUITHREADINFO>();
  return ::GetGUIThreadInfo(::GetWindowThreadProcessId(window, nullptr), &info) ? info.hwndFocus : nullptr;
}

struct Accessible {
  std::wstring name;
  long role = 0, state = 0;
  bool found = false;
};
// What a screen reader learns of a window's client object.
Accessible accessibleOf(HWND h) {
  Accessible a;
  IAccessible* object = nullptr;
  if (FAILED(::AccessibleObjectFromWindow(h, OBJID_CLIENT, __uuidof(IAccessible),
                                          reinterpret_cast<void**>(&object))) ||
      !object)
    return a;
  const quorvel::ScopeExit release([&] { object->Release(); });
  VARIANT self{};
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  BSTR name = nullptr;
  if (object->get_accName(self, &name) == S_OK && name) {
    a.name.assign(name, ::SysStringLen(name));
    ::SysFreeString(name);
  }
  VARIANT value{};
  if (SUCCEEDED(object->get_accRole(self, &value)) && value.vt == VT_I4) a.role = value.lVal;
  ::VariantClear(&value);
  if (SUCCEEDED(object->get_accState(self, &value)) && value.vt == VT_I4) a.state = value.lVal;
  ::VariantClear(&value);
  a.found = true;
  return a;
}

std::string narrow(const std::wstring& w) {
  return std::string(w.begin(), w.end());
}

uint32_t screenPixel(POINT at) {
  return grabScreen({at.x, at.y, at.x + 1, at.y + 1}).pixel(0, 0);
}
uint32_t fromColorRef(COLORREF c) {
  return (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
}

TEST_F(MarkupToolbar, EveryButtonIsNamedReachedWithTabAndPressedWithKeys) {
  const quorvel::ComScope com;
  start();
  EditorDriver editor(q->pid());
  const Expected plain = screen();
  AsyncSend capture(q->hwnd(), WM_COPYDATA, 0, kCapture);
  ASSERT_TRUE(editor.waitOpen(plain)) << windows();

  // The buttons, in the toolbar's order (the order of their windows), each named in English with
  // its key; the tools, colours and widths are choices (the chosen one checked), the rest commands.
  const std::vector<quorvel::markup::ToolbarButton> layout = quorvel::markup::toolbarLayout(24, 4, 64);
  const std::vector<HWND> buttons = childrenOfClass(editor.editor, L"Button");
  ASSERT_EQ(buttons.size(), layout.size());
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    const auto& b = layout[i];
    const std::wstring expected = quorvel::toWide(quorvel::markup::buttonName(b.kind, b.index));
    SCOPED_TRACE(narrow(expected));
    const Accessible a = accessibleOf(buttons[i]);
    ASSERT_TRUE(a.found) << "AccessibleObjectFromWindow gave nothing";
    EXPECT_FALSE(a.name.empty());
    EXPECT_EQ(a.name, expected);
    const bool choice = b.kind <= quorvel::markup::ToolbarButton::width;
    EXPECT_EQ(a.role, choice ? ROLE_SYSTEM_RADIOBUTTON : ROLE_SYSTEM_PUSHBUTTON);
    const bool chosen = (b.kind == quorvel::markup::ToolbarButton::tool && b.index == 1) ||
                        (b.kind == quorvel::markup::ToolbarButton::colour && b.index == 0) ||
                        (b.kind == quorvel::markup::ToolbarButton::width && b.index == 1);
    EXPECT_EQ((a.state & STATE_SYSTEM_CHECKED) != 0, chosen) << "the defaults: rectangle, red, 4 px";
    // Nothing to undo or redo yet.
    const bool history =
        b.kind == quorvel::markup::ToolbarButton::undo || b.kind == quorvel::markup::ToolbarButton::redo;
    EXPECT_EQ((a.state & STATE_SYSTEM_UNAVAILABLE) != 0, history);
  }
  EXPECT_EQ(accessibleOf(buttons[1]).name, L"Rectangle (R)");
  EXPECT_EQ(accessibleOf(buttons[11]).name, L"Red");
  EXPECT_EQ(accessibleOf(buttons[19]).name, L"Thin line (2 px)");

  // A tool's tooltip: its name and key, when the pointer rests on it.
  RECT r{};
  ::GetWindowRect(buttons[1], &r);
  mouseMoveTo((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  HWND tip = nullptr;
  EXPECT_TRUE(waitFor([&] {
    tip = visibleWindowOfClass(q->pid(), L"tooltips_class32");
    return tip && windowText(tip) == L"Rectangle (R)";
  })) << (tip ? narrow(windowText(tip)) : "no tooltip");
  ::GetWindowRect(editor.view, &r);
  mouseMoveTo(r.right - 20, r.bottom - 20);  // off the toolbar, the tooltip goes

  // Tab from the picture visits every button that can be pressed (undo and redo cannot yet), in
  // reading order, then the picture again; Shift+Tab goes back.
  ASSERT_TRUE(waitFor([&] { return focusOf(editor.editor) == editor.view; })) << "the picture has the keys";
  std::vector<HWND> order;
  for (std::size_t i = 0; i < buttons.size(); ++i)
    if (layout[i].kind != quorvel::markup::ToolbarButton::undo &&
        layout[i].kind != quorvel::markup::ToolbarButton::redo)
      order.push_back(buttons[i]);
  order.push_back(editor.view);
  for (std::size_t i = 0; i < order.size(); ++i) {
    pressKey(VK_TAB);
    ASSERT_TRUE(waitFor([&] { return focusOf(editor.editor) == order[i]; }))
        << "Tab " << i + 1 << ": " << narrow(windowText(focusOf(editor.editor)));
  }
  for (std::size_t back = 1; back <= 3; ++back) {
    keyEvent(VK_SHIFT, true);
    pressKey(VK_TAB);
    keyEvent(VK_SHIFT, false);
    ASSERT_TRUE(waitFor([&] { return focusOf(editor.editor) == order[order.size() - 1 - back]; }))
        << "Shift+Tab " << back << ": " << narrow(windowText(focusOf(editor.editor)));
  }

  // Keys on the toolbar: Space presses the focused tool, the arrows move within a group, Enter
  // presses a colour; the tools' letters still pick tools there.
  pressKey(VK_TAB);
  pressKey(VK_TAB);
  pressKey(VK_TAB);  // the picture again
  ASSERT_TRUE(waitFor([&] { return focusOf(editor.editor) == editor.view; }));
  for (int i = 0; i < 4; ++i) pressKey(VK_TAB);  // select, rectangle, highlighter, ellipse
  ASSERT_TRUE(waitFor([&] { return focusOf(editor.editor) == buttons[3]; }));
  pressKey(VK_SPACE);
  EXPECT_TRUE(waitFor([&] { return accessibleOf(buttons[3]).state & STATE_SYSTEM_CHECKED; }))
      << "ellipse chosen";
  EXPECT_FALSE(accessibleOf(buttons[1]).state & STATE_SYSTEM_CHECKED) << "rectangle no more";
  pressKey(VK_RIGHT);
  ASSERT_TRUE(waitFor([&] { return focusOf(editor.editor) == buttons[4]; })) << "on to the line";
  pressKey(VK_LEFT);
  ASSERT_TRUE(waitFor([&] { return focusOf(editor.editor) == buttons[3]; }));
  pressKey('P');
  EXPECT_TRUE(waitFor([&] { return accessibleOf(buttons[6]).state & STATE_SYSTEM_CHECKED; })) << "P: the pen";
  pressKey('E');
  ASSERT_TRUE(waitFor([&] { return accessibleOf(buttons[3]).state & STATE_SYSTEM_CHECKED; }));
  // To the blue colour (the fifth): into the colours with Tab, along them with the arrows.
  for (int i = 0; i < 8; ++i) pressKey(VK_TAB);  // past the line ... crop
  ASSERT_TRUE(waitFor([&] { return focusOf(editor.editor) == buttons[11]; })) << "the first colour";
  pressKey(VK_LEFT);
  ASSERT_TRUE(waitFor([&] { return focusOf(editor.editor) == buttons[18]; })) << "round to the last colour";
  for (int i = 0; i < 5; ++i) pressKey(VK_RIGHT);  // round to the first, then on to the fifth
  ASSERT_TRUE(waitFor([&] { return focusOf(editor.editor) == buttons[15]; }));
  pressKey(VK_RETURN);
  EXPECT_TRUE(waitFor([&] { return accessibleOf(buttons[15]).state & STATE_SYSTEM_CHECKED; }))
      << "blue chosen";
  EXPECT_TRUE(visibleWindowOfClass(q->pid(), L"TFrmMarkup"))
      << "Enter on a button presses it, it does not deliver";

  // A click on a button chooses it and gives the keys back to the picture, where Escape closes.
  ::GetWindowRect(buttons[19], &r);  // the thin line
  mouseMoveTo((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  mouseButton(0, true);
  mouseButton(0, false);
  EXPECT_TRUE(waitFor([&] { return accessibleOf(buttons[19]).state & STATE_SYSTEM_CHECKED; }))
      << "thin chosen";
  EXPECT_TRUE(waitFor([&] { return focusOf(editor.editor) == editor.view; }))
      << narrow(windowText(focusOf(editor.editor)));
  pressKey(VK_ESCAPE);
  ASSERT_TRUE(editor.waitClosed());
  ASSERT_TRUE(waitFor([&] { return capture.done(); }));
  DWORD tool = 0, colour = 0;
  EXPECT_TRUE(readSetting(L"markup_tool", tool) && tool == 3) << "the ellipse: " << tool;
  EXPECT_TRUE(readSetting(L"markup_colour", colour) && colour == 4) << "blue: " << colour;
  DWORD width = 1;
  EXPECT_TRUE(readSetting(L"markup_width", width) && width == 0) << "thin: " << width;
  EXPECT_TRUE(folder.files().empty()) << "nothing delivered";
}

// The editor in this process: Wine keeps each process's system colours apart (another process's
// SetSysColors reaches the program's windows as WM_SYSCOLORCHANGE, but its GetSysColor keeps the old
// colours), so the colours are switched where the editor runs. While it shows, a contrast scheme
// shows at once in the toolbar and its buttons, not in the picture; switched back, the colours are
// as before.
TEST(MarkupColours, TheToolbarFollowsTheSystemColoursAtOnce) {
  quorvel::ui::Application::instance().initialize(::GetModuleHandleW(nullptr));
  startFromSettings(L"en", 0);
  ASSERT_TRUE(quorvel::loadTranslationResource());
  const quorvel::ScopeExit untranslate([] { quorvel::clearTranslation(); });
  std::vector<uint8_t> grey(200 * 100 * 4, 0x80);
  quorvel::TFrmMarkup editor(nullptr, quorvel::ImageView{grey.data(), 200, 100, 800}, RECT{0, 0, 200, 100});
  editor.showNoActivate();
  const std::vector<HWND>& buttons = editor.buttonHandles();
  ASSERT_EQ(buttons.size(), quorvel::markup::toolbarLayout(24, 4, 64).size());

  // The toolbar right of the last button, the face of Deliver inside its edge, the chosen tool
  // (the rectangle) inside its edge, and the picture.
  RECT r{};
  ::GetClientRect(editor.handle(), &r);
  POINT background{r.right - 4, 2};
  ::ClientToScreen(editor.handle(), &background);
  ::GetWindowRect(buttons[buttons.size() - 2], &r);
  const POINT deliverFace{r.left + 4, r.top + 4};
  ::GetWindowRect(buttons[1], &r);
  const POINT chosenFace{r.left + 3, r.top + 3};
  POINT picture{10, 10};
  ::ClientToScreen(editor.viewHandle(), &picture);
  const auto shows = [&](COLORREF face, COLORREF highlight) {
    return screenPixel(background) == fromColorRef(face) && screenPixel(deliverFace) == fromColorRef(face) &&
           screenPixel(chosenFace) == fromColorRef(highlight) && screenPixel(picture) == 0x808080;
  };
  const auto seen = [&] {
    std::ostringstream text;
    text << std::hex << screenPixel(background) << " " << screenPixel(deliverFace) << " "
         << screenPixel(chosenFace) << " " << screenPixel(picture);
    return text.str();
  };
  const int elements[] = {COLOR_BTNFACE, COLOR_BTNTEXT, COLOR_HIGHLIGHT, COLOR_HIGHLIGHTTEXT};
  COLORREF saved[std::size(elements)];
  for (std::size_t i = 0; i < std::size(elements); ++i) saved[i] = ::GetSysColor(elements[i]);
  ASSERT_TRUE(waitFor([&] { return shows(saved[0], saved[2]); })) << seen();

  const COLORREF contrast[] = {RGB(0, 0, 0), RGB(255, 255, 0), RGB(0, 255, 255), RGB(0, 0, 0)};
  ASSERT_TRUE(::SetSysColors(int(std::size(elements)), elements, contrast));
  const quorvel::ScopeExit restore([&] { ::SetSysColors(int(std::size(elements)), elements, saved); });
  EXPECT_TRUE(waitFor([&] { return shows(contrast[0], contrast[2]); })) << seen();
  ::SetSysColors(int(std::size(elements)), elements, saved);
  EXPECT_TRUE(waitFor([&] { return shows(saved[0], saved[2]); })) << seen();
}

}  // namespace
}  // namespace qvtest
