// With English chosen, the texts a new user meets first are English: the floating window's menu,
// the colour list's menu, the area frame's title and the message that this Windows cannot
// recognise text. A menu's texts are not readable from another process under Wine, so a menu is
// compared, pixel for pixel, with a menu this test shows itself with the expected texts at the
// same place (and the one with the other language's texts is shown last there, so that a screen
// not yet repainted cannot pass for the expected menu).
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "harness_win.h"
#include "support/wide_strings_win.h"

namespace qvtest {
namespace {

constexpr int kFullScreen = 0, kArea = 1, kColorPicker = 6;
constexpr int kText = 6;
constexpr DWORD kFloating = 10;

const std::vector<std::wstring> kFloatingEnglish = {
    L"Save image", L"Mark up", L"-", L"Delete this floating window", L"Delete all floating windows"};
const std::vector<std::wstring> kFloatingKorean = {L"이미지 저장", L"표시하기", L"-", L"플로팅 삭제",
                                                   L"모든 플로팅 삭제"};
const std::vector<std::wstring> kColorEnglish = {L"Copy", L"Delete"};
const std::vector<std::wstring> kColorKorean = {L"복사", L"삭제"};

HWND openMenuOf(DWORD pid) {
  return visibleWindowOfClass(pid, L"#32768");
}

bool samePixels(const Image& a, const Image& b) {
  return a.width > 0 && a.width == b.width && a.height == b.height && a.bgra == b.bgra;
}

// Set when the reference menu's loop has nothing left to do: the menu is shown and painted.
std::atomic<bool> referenceIdle{false};
LRESULT CALLBACK referenceOwnerProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_ENTERIDLE && wp == MSGF_MENU) referenceIdle = true;
  return ::DefWindowProcW(hwnd, msg, wp, lp);
}

// A popup menu of this test program with `items` ("-" a separator), opened at `at` as the
// program opens its menus, on a thread of its own; closed with Escape when destroyed.
class ReferenceMenu {
 public:
  ReferenceMenu(std::vector<std::wstring> items, POINT at)
      : thread_([this, items = std::move(items), at] { run(items, at); }) {}
  ~ReferenceMenu() {
    // The menu's loop takes Escape once the menu is open.
    if (waitFor([&] { return owner_.load() != nullptr && openMenuOf(::GetCurrentProcessId()) != nullptr; }))
      ::PostMessageW(owner_, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_TRUE(waitFor([&] { return done_.load(); })) << "the reference menu closed";
    thread_.join();
  }
  ReferenceMenu(const ReferenceMenu&) = delete;
  ReferenceMenu& operator=(const ReferenceMenu&) = delete;

 private:
  void run(const std::vector<std::wstring>& items, POINT at) {
    registerWindowClass(L"QvTestMenuOwner", referenceOwnerProc);
    HWND owner = ::CreateWindowExW(WS_EX_TOOLWINDOW, L"QvTestMenuOwner", L"", WS_POPUP, 0, 0, 1, 1, nullptr,
                                   nullptr, ::GetModuleHandleW(nullptr), nullptr);
    HMENU menu = ::CreatePopupMenu();
    UINT id = 0;
    for (const std::wstring& item : items) {
      if (item == L"-")
        ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
      else
        ::AppendMenuW(menu, MF_STRING, ++id, item.c_str());
    }
    ::SetForegroundWindow(owner);
    owner_ = owner;
    // As the program opens its menus, but telling the owner when the menu's loop is idle.
    ::TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, owner, nullptr);
    ::DestroyMenu(menu);
    ::DestroyWindow(owner);
    done_ = true;
  }
  std::atomic<HWND> owner_{nullptr};
  std::atomic<bool> done_{false};
  std::thread thread_;
};

// The screen's pixels of this test program's own menu of `items` opened at `at`, once painted.
Image referencePixels(const std::vector<std::wstring>& items, POINT at) {
  referenceIdle = false;
  ReferenceMenu menu(items, at);
  HWND shown = nullptr;
  if (!waitFor(
          [&] { return referenceIdle.load() && (shown = openMenuOf(::GetCurrentProcessId())) != nullptr; })) {
    ADD_FAILURE() << "the reference menu did not open";
    return {};
  }
  RECT r{};
  ::GetWindowRect(shown, &r);
  EXPECT_TRUE(r.left == at.x && r.top == at.y) << "the reference menu opens at the point asked";
  return grabScreen(r);
}

// Opens `window`'s menu with a right click at (5, 5) of its client area, waits until the screen
// shows `expected` there, and closes the menu with Escape posted to `owner`, whose thread runs the
// menu's loop. False when the menu never showed `expected`.
bool menuShows(DWORD pid, HWND window, HWND owner, const Image& expected) {
  POINT at{5, 5};
  ::ClientToScreen(window, &at);
  ::PostMessageW(window, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 5));
  ::PostMessageW(window, WM_RBUTTONUP, 0, MAKELPARAM(5, 5));
  RECT r{};
  const bool shown = waitFor([&] {
    HWND menu = openMenuOf(pid);
    if (!menu) return false;
    ::GetWindowRect(menu, &r);
    return r.left == at.x && r.top == at.y && samePixels(grabScreen(r), expected);
  });
  if (waitFor([&] { return openMenuOf(pid) != nullptr; })) {
    ::PostMessageW(owner, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_TRUE(waitFor([&] { return openMenuOf(pid) == nullptr; })) << "the menu closed";
  }
  return shown;
}

// The menu of `window` in one language, `other` the same menu in another, both as this test
// shows them where `window`'s menu opens.
struct ExpectedMenu {
  Image pixels, other;
};
ExpectedMenu expectedMenu(HWND window, const std::vector<std::wstring>& items,
                          const std::vector<std::wstring>& otherItems) {
  POINT at{5, 5};
  ::ClientToScreen(window, &at);
  ExpectedMenu e{referencePixels(items, at), referencePixels(otherItems, at)};
  EXPECT_FALSE(samePixels(e.pixels, e.other)) << "the two languages' menus look different";
  return e;
}

class InterfaceLanguage : public ::testing::Test {
 protected:
  void SetUp() override {
    clearSettings();
    setSetting(L"language", std::wstring(L"en"));
    // The pointer in a corner away from where the menus open, so that it highlights no item.
    mouseMoveTo(1, ::GetSystemMetrics(SM_CYSCREEN) - 2);
  }
  void TearDown() override { endAllInstances(); }
};

TEST_F(InterfaceLanguage, TheColourListsMenuTheAreaFrameAndTheNoOcrMessageAreEnglish) {
  Quorvel q;
  const std::vector<HWND> combos = pickers(q.hwnd());
  ASSERT_EQ(combos.size(), 5u);

  // This machine has no recognition engine: choosing TXT says so, in English.
  std::thread pick([&] { pickItem(combos[1], kText); });
  EXPECT_EQ(takeMessageBox(q.pid()), L"This Windows does not support text recognition (OCR).");
  pick.join();

  ASSERT_TRUE(pickItem(combos[0], kArea));
  HWND frame = nullptr;
  ASSERT_TRUE(waitFor([&] { return (frame = visibleWindowOfClass(q.pid(), L"TFrmArea")) != nullptr; }));
  EXPECT_EQ(windowText(frame), L"Capture area - Quorvel");

  ASSERT_TRUE(pickItem(combos[0], kColorPicker));
  HWND list = nullptr;
  ASSERT_TRUE(waitFor([&] {
    for (HWND h : childrenOfClass(q.hwnd(), L"ListBox"))
      if (::IsWindowVisible(h)) list = h;
    return list != nullptr;
  })) << "the colour list shows in the colour picker's mode";
  const ExpectedMenu menu = expectedMenu(list, kColorEnglish, kColorKorean);
  EXPECT_TRUE(menuShows(q.pid(), list, q.hwnd(), menu.pixels)) << "the menu shows Copy and Delete";
}

TEST_F(InterfaceLanguage, TheFloatingWindowsMenuFollowsTheLanguageChosen) {
  setSetting(L"area", DWORD(kFullScreen));  // the whole monitor: a window at the screen's corner
  setSetting(L"saveto", kFloating);
  Quorvel q;
  ASSERT_EQ(sendCopyData(q.hwnd(), L"{\"command\":\"capture\"}"), 1);
  HWND floating = nullptr;
  ASSERT_TRUE(
      waitFor([&] { return (floating = visibleWindowOfClass(q.pid(), L"TFrmFloating")) != nullptr; }));

  const ExpectedMenu menu = expectedMenu(floating, kFloatingEnglish, kFloatingKorean);
  EXPECT_TRUE(menuShows(q.pid(), floating, floating, menu.pixels)) << "English";

  // Korean chosen from the tray while the window is pinned: its menu speaks Korean from then on.
  ASSERT_TRUE(chooseFromTrayMenu(q.pid(), {4, 1}));  // Language > 한국어
  ASSERT_TRUE(waitFor([&] {
    std::wstring language;
    return readSetting(L"language", language) && language == L"ko";
  }));
  EXPECT_TRUE(menuShows(q.pid(), floating, floating, menu.other)) << "Korean";
}

}  // namespace
}  // namespace qvtest
