// The program without a mouse: the Tab key through the main window, the menus from the menu key
// and Shift+F10, a capture chosen and taken with keys alone, and what a screen reader is told of
// each control.
#include <gtest/gtest.h>

#include <oleacc.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>

#include "harness_win.h"

namespace qvtest {
namespace {

constexpr UINT kTrayCallback = WM_APP + 1;

// The tray icon's notification in the shell's current protocol (the program asks for it): the
// event and the icon in lParam, the point in wParam.
void trayEvent(HWND tray, UINT event) {
  ::PostMessageW(tray, kTrayCallback, MAKEWPARAM(200, 200), MAKELPARAM(event, 1));
}

HWND openMenu() {
  HWND menu = ::FindWindowW(L"#32768", nullptr);
  return menu && ::IsWindowVisible(menu) ? menu : nullptr;
}

// The height of the popup menu on the screen, or -1: menus with other items differ in it (the
// items of a menu of another process cannot be read under Wine).
int openMenuHeight() {
  HWND menu = openMenu();
  if (!menu) return -1;
  RECT r;
  ::GetWindowRect(menu, &r);
  return r.bottom - r.top;
}

bool closeMenu() {
  if (HWND menu = openMenu()) ::PostMessageW(menu, WM_KEYDOWN, VK_ESCAPE, 0);
  return waitFor([] { return openMenu() == nullptr; });
}

// The height of the menu that a right click on `target` opens (-1: none came).
int rightClickMenuHeight(HWND target) {
  ::PostMessageW(target, WM_RBUTTONUP, 0, MAKELPARAM(2, 2));
  if (!waitFor([] { return openMenu() != nullptr; })) return -1;
  int height = -1;
  waitFor([&] { return (height = openMenuHeight()) > 0; });
  return closeMenu() ? height : -1;
}

// The main window's controls a user reaches, found by what they are.
struct MainControls {
  HWND mode = nullptr, destination = nullptr, jpegQuality = nullptr, openFolder = nullptr, credit = nullptr,
       colorList = nullptr, swatch = nullptr;
};

MainControls mainControls(HWND main, const std::wstring& credit) {
  MainControls c;
  const std::vector<HWND> combos = pickers(main);
  if (combos.size() == 5) {
    c.mode = combos[0];
    c.destination = combos[1];
    c.jpegQuality = combos[2];
  }
  const auto buttons = childrenOfClass(main, L"Button");
  if (!buttons.empty()) c.openFolder = buttons.front();
  c.credit = childWithText(main, credit);
  const auto lists = childrenOfClass(main, L"ListBox");
  if (!lists.empty()) c.colorList = lists.front();
  const auto shapes = childrenOfClass(main, L"QuorvelShape");
  if (!shapes.empty()) c.swatch = shapes.front();  // the colour card's swatch comes first
  return c;
}

class Keyboard : public ::testing::Test {
 protected:
  void TearDown() override { endAllInstances(); }
};

// Each layout of the main window, one instance for all: Tab visits every control a user can
// reach once, in reading order, and comes back to where it started; Shift+Tab goes back.
TEST_F(Keyboard, TabVisitsTheMainWindowsControlsInReadingOrderBothWays) {
  startFromSettings(L"en", 0);
  Quorvel q;
  ASSERT_TRUE(q.hwnd());
  const MainControls c = mainControls(q.hwnd(), L"Crafted by Brevisco");
  ASSERT_TRUE(c.mode && c.destination && c.jpegQuality && c.openFolder && c.credit && c.colorList);
  ASSERT_TRUE(bringToForeground(q.hwnd()));
  EXPECT_TRUE(waitFor([&] { return focusOf(q.hwnd()) == c.mode; }))
      << "the first stop has the focus when the window comes up: " << describeWindow(focusOf(q.hwnd()));

  struct Layout {
    const char* name;
    std::function<bool()> choose;
    std::vector<HWND> stops;
  };
  const std::vector<Layout> layouts = {
      {"PNG", [&] { return pickItem(c.destination, 0); }, {c.mode, c.destination, c.openFolder, c.credit}},
      {"JPG with its quality",
       [&] { return pickItem(c.destination, 1); },
       {c.mode, c.destination, c.jpegQuality, c.openFolder, c.credit}},
      {"colour picker", [&] { return pickItem(c.mode, 6); }, {c.mode, c.colorList, c.credit}},
  };
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.name);
    ASSERT_TRUE(layout.choose());
    ASSERT_TRUE(bringToForeground(q.hwnd()));
    HWND start = focusOf(q.hwnd());
    if (std::find(layout.stops.begin(), layout.stops.end(), start) == layout.stops.end()) {
      // The focus was on a control that this layout hides: one Tab brings it onto a stop.
      start = tabWalk(q.hwnd(), 1).back();
    }
    const int n = static_cast<int>(layout.stops.size());
    const auto forward = tabWalk(q.hwnd(), n);
    EXPECT_TRUE(goesRound(layout.stops, start, forward, false))
        << "from " << describeWindow(start) << "Tab visited " << describeWindows(forward)
        << "\nstops: " << describeWindows(layout.stops);
    const auto backward = tabWalk(q.hwnd(), n, /*backwards=*/true);
    EXPECT_TRUE(goesRound(layout.stops, start, backward, true))
        << "from " << describeWindow(start) << "Shift+Tab visited " << describeWindows(backward);
  }
}

// Open the window from the notification area, pick the area mode and JPG with the arrow keys,
// take the capture with PrintScreen: a JPEG file of the area's interior is in the folder.
TEST_F(Keyboard, ACaptureChosenAndTakenWithKeysAlone) {
  TempFolder folder;
  startFromSettings(L"en", 0, folder.path());
  Quorvel q(L"/start", /*waitVisible=*/false);
  ASSERT_TRUE(q.hwnd());
  ASSERT_FALSE(::IsWindowVisible(q.hwnd()));
  HWND tray = windowOfClass(q.pid(), L"QuorvelNotifyIcon");
  ASSERT_TRUE(tray);
  trayEvent(tray, NIN_KEYSELECT);  // Enter on the icon
  ASSERT_TRUE(waitFor([&] { return ::IsWindowVisible(q.hwnd()); })) << "Enter on the icon shows the window";
  ASSERT_TRUE(bringToForeground(q.hwnd()));
  const MainControls c = mainControls(q.hwnd(), L"Crafted by Brevisco");
  ASSERT_TRUE(waitFor([&] { return focusOf(q.hwnd()) == c.mode; })) << describeWindow(focusOf(q.hwnd()));

  pressKey(VK_DOWN);  // Full Screen -> Region
  ASSERT_TRUE(waitFor([&] { return ::SendMessageW(c.mode, CB_GETCURSEL, 0, 0) == 1; }));
  HWND frame = nullptr;
  ASSERT_TRUE(waitFor([&] { return (frame = visibleWindowOfClass(q.pid(), L"TFrmArea")) != nullptr; }));
  EXPECT_EQ(::GetForegroundWindow(), q.hwnd()) << "the frame does not take the keyboard";
  pressKey(VK_TAB);
  ASSERT_TRUE(waitFor([&] { return focusOf(q.hwnd()) == c.destination; }))
      << describeWindow(focusOf(q.hwnd()));
  pressKey(VK_DOWN);  // PNG -> JPG
  ASSERT_TRUE(waitFor([&] { return ::SendMessageW(c.destination, CB_GETCURSEL, 0, 0) == 1; }));
  ASSERT_TRUE(waitFor([&] { return ::IsWindowVisible(c.jpegQuality) != FALSE; }));
  pressKey(VK_TAB);
  ASSERT_TRUE(waitFor([&] { return focusOf(q.hwnd()) == c.jpegQuality; }))
      << describeWindow(focusOf(q.hwnd()));

  pressPrintScreen();
  std::vector<std::wstring> files;
  ASSERT_TRUE(waitFor(
      [&] {
        files = folder.files();
        return files.size() == 1 && files[0].size() > 4 && files[0].substr(files[0].size() - 4) == L".jpg";
      },
      20s))
      << "one JPG file; there are " << files.size();
  const std::wstring path = folder.path() + L"\\" + files[0];
  unsigned char magic[2] = {};
  ASSERT_TRUE(waitFor([&] {
    FILE* f = _wfopen(path.c_str(), L"rb");
    if (!f) return false;
    const std::size_t got = std::fread(magic, 1, 2, f);
    std::fclose(f);
    return got == 2;
  }));
  EXPECT_EQ(magic[0], 0xFF);
  EXPECT_EQ(magic[1], 0xD8) << "a JPEG file";
}

// The menu key and Shift+F10 open what a right click opens where the focus is: the main menu on
// the pickers and the button, the colour list's own menu on the list.
TEST_F(Keyboard, MenuKeysOpenTheMenuOfTheFocusedControl) {
  startFromSettings(L"en", 0);
  Quorvel q;
  const MainControls c = mainControls(q.hwnd(), L"Crafted by Brevisco");
  ASSERT_TRUE(c.mode && c.colorList);
  ASSERT_TRUE(bringToForeground(q.hwnd()));
  HWND areaLabel = childrenOfClass(q.hwnd(), L"Static").front();
  const int mainMenu = rightClickMenuHeight(areaLabel);
  ASSERT_GT(mainMenu, 0) << "the main menu from a right click";
  ASSERT_TRUE(bringToForeground(q.hwnd()));
  ASSERT_TRUE(waitFor([&] { return focusOf(q.hwnd()) == c.mode; }));

  struct Key {
    const char* name;
    std::function<void()> press;
  };
  const std::vector<Key> keys = {{"Shift+F10", [] { pressWith(VK_SHIFT, VK_F10); }},
                                 {"menu key", [] { pressKey(VK_APPS); }}};
  for (const Key& key : keys) {
    SCOPED_TRACE(key.name);
    ASSERT_TRUE(bringToForeground(q.hwnd()));
    key.press();
    ASSERT_TRUE(waitFor([] { return openMenu() != nullptr; })) << "a menu opens on the mode picker";
    EXPECT_EQ(openMenuHeight(), mainMenu) << "the main menu";
    RECT picker;
    ::GetWindowRect(c.mode, &picker);
    RECT menu;
    ::GetWindowRect(openMenu(), &menu);
    EXPECT_TRUE(menu.left == picker.left && menu.top == picker.bottom) << "below the picker's left edge";
    ASSERT_TRUE(closeMenu());
  }

  ASSERT_TRUE(pickItem(c.mode, 6));  // the colour picker: its list is a stop
  const int colorMenu = rightClickMenuHeight(c.colorList);
  ASSERT_GT(colorMenu, 0) << "the colour list's menu from a right click";
  ASSERT_LT(colorMenu, mainMenu);
  ASSERT_TRUE(bringToForeground(q.hwnd()));
  tabWalk(q.hwnd(), 1);
  ASSERT_TRUE(waitFor([&] { return focusOf(q.hwnd()) == c.colorList; })) << describeWindow(focusOf(q.hwnd()));
  pressWith(VK_SHIFT, VK_F10);
  ASSERT_TRUE(waitFor([] { return openMenu() != nullptr; }));
  EXPECT_EQ(openMenuHeight(), colorMenu) << "the colour list's own menu";
  ASSERT_TRUE(closeMenu());
  ASSERT_TRUE(pickItem(c.mode, 0));
}

// The area frame takes the keyboard when the user brings it forward: Shift+F10 opens its size menu.
TEST_F(Keyboard, ShiftF10OnTheAreaFrameOpensItsSizeMenu) {
  startFromSettings(L"en", 0);
  setSetting(L"area", 1);
  Quorvel q;
  HWND frame = nullptr;
  ASSERT_TRUE(waitFor([&] { return (frame = visibleWindowOfClass(q.pid(), L"TFrmArea")) != nullptr; }));
  const int sizeMenu = rightClickMenuHeight(childWindows(frame).front());  // the header
  ASSERT_GT(sizeMenu, 0) << "the size menu from a right click on the header";
  ASSERT_TRUE(bringToForeground(frame));
  pressWith(VK_SHIFT, VK_F10);
  ASSERT_TRUE(waitFor([] { return openMenu() != nullptr; }));
  EXPECT_EQ(openMenuHeight(), sizeMenu) << "the size menu";
  ASSERT_TRUE(closeMenu());
}

// What a screen reader is told of every control of the main window a user reaches: a name in the
// chosen language and the role of what the control is.
TEST_F(Keyboard, EveryReachableControlTellsAScreenReaderItsNameAndRole) {
  startFromSettings(L"en", 0);
  Quorvel q;
  const MainControls c = mainControls(q.hwnd(), L"Crafted by Brevisco");
  ASSERT_TRUE(c.mode && c.destination && c.jpegQuality && c.openFolder && c.credit && c.colorList &&
              c.swatch);
  ASSERT_TRUE(pickItem(c.destination, 1));
  struct Row {
    HWND control;
    std::wstring name;  // empty: any name but none
    long role;
  };
  const std::vector<Row> rows = {
      {c.mode, L"Capture", ROLE_SYSTEM_COMBOBOX},
      {c.destination, L"SaveTo", ROLE_SYSTEM_COMBOBOX},
      {c.jpegQuality, L"JPG quality", ROLE_SYSTEM_COMBOBOX},
      {c.openFolder, L"Open Folder", ROLE_SYSTEM_PUSHBUTTON},
      {c.credit, L"Crafted by Brevisco", ROLE_SYSTEM_LINK},
      {c.colorList, L"Picked colours", ROLE_SYSTEM_LIST},
  };
  for (const Row& r : rows) {
    const AccessibleInfo info = accessibleInfo(r.control);
    EXPECT_EQ(info.name, r.name) << describeWindow(r.control);
    EXPECT_EQ(info.role, r.role) << describeWindow(r.control);
  }
  const AccessibleInfo swatch = accessibleInfo(c.swatch);
  EXPECT_EQ(swatch.role, ROLE_SYSTEM_GRAPHIC);
  EXPECT_EQ(swatch.name.rfind(L"Colour under the pointer ", 0), 0u) << "then its code: " << swatch.name;
}

}  // namespace
}  // namespace qvtest
