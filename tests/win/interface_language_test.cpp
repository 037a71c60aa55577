// With English chosen, the texts a new user meets first are English: the floating window's menu,
// the colour list's menu, the area frame's title and the message that this Windows cannot
// recognise text. A menu's texts are not readable from another process under Wine, so a menu is
// compared, pixel for pixel, with a menu this test shows itself with the expected texts at the
// same place.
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

// The open menu of `pid` as the screen shows it, once it has stopped changing; its place in
// `where`. Empty when no menu came.
Image menuPixels(DWORD pid, RECT& where) {
  Image last;
  HWND menu = nullptr;
  if (!waitFor([&] { return (menu = openMenuOf(pid)) != nullptr; })) return {};
  const bool settled = waitFor([&] {
    ::GetWindowRect(menu, &where);
    Image now = grabScreen(where);
    const bool same =
        now.width > 0 && now.width == last.width && now.height == last.height && now.bgra == last.bgra;
    last = std::move(now);
    return same;
  });
  return settled ? last : Image{};
}

bool samePixels(const Image& a, const Image& b) {
  return a.width > 0 && a.width == b.width && a.height == b.height && a.bgra == b.bgra;
}

// A popup menu of this test program with `items` ("-" a separator), opened at `at` the way the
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
    registerWindowClass(L"QvTestMenuOwner", ::DefWindowProcW);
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
    ::TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, at.x, at.y, 0, owner, nullptr);
    ::DestroyMenu(menu);
    ::DestroyWindow(owner);
    done_ = true;
  }
  std::atomic<HWND> owner_{nullptr};
  std::atomic<bool> done_{false};
  std::thread thread_;
};

// The pixels of this program's own menu of `items` at the top-left corner of `where`.
Image referencePixels(const std::vector<std::wstring>& items, const RECT& where) {
  ReferenceMenu menu(items, POINT{where.left, where.top});
  RECT shown{};
  Image pixels = menuPixels(::GetCurrentProcessId(), shown);
  EXPECT_TRUE(shown.left == where.left && shown.top == where.top)
      << "the reference menu opened where the program's did";
  return pixels;
}

// Closes the open menu of `pid` with Escape, posted to the window that opened it, whose thread
// runs the menu's loop.
bool closeMenu(DWORD pid, HWND owner) {
  ::PostMessageW(owner, WM_KEYDOWN, VK_ESCAPE, 0);
  return waitFor([&] { return openMenuOf(pid) == nullptr; });
}

// Opens `window`'s menu with a right click at (5, 5) of its client area and answers its pixels.
Image rightClickMenu(DWORD pid, HWND window, RECT& where) {
  ::PostMessageW(window, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 5));
  ::PostMessageW(window, WM_RBUTTONUP, 0, MAKELPARAM(5, 5));
  return menuPixels(pid, where);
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
  RECT where{};
  const Image shown = rightClickMenu(q.pid(), list, where);
  ASSERT_GT(shown.width, 0) << "the colour list's menu opened";
  ASSERT_TRUE(closeMenu(q.pid(), q.hwnd()));
  EXPECT_TRUE(samePixels(shown, referencePixels(kColorEnglish, where))) << "the menu shows Copy and Delete";
  EXPECT_FALSE(samePixels(shown, referencePixels(kColorKorean, where)))
      << "the comparison tells the two apart";
}

TEST_F(InterfaceLanguage, TheFloatingWindowsMenuFollowsTheLanguageChosen) {
  setSetting(L"area", DWORD(kFullScreen));  // the whole monitor: a window at the screen's corner
  setSetting(L"saveto", kFloating);
  Quorvel q;
  ASSERT_EQ(sendCopyData(q.hwnd(), L"{\"command\":\"capture\"}"), 1);
  HWND floating = nullptr;
  ASSERT_TRUE(
      waitFor([&] { return (floating = visibleWindowOfClass(q.pid(), L"TFrmFloating")) != nullptr; }));

  RECT where{};
  Image shown = rightClickMenu(q.pid(), floating, where);
  ASSERT_GT(shown.width, 0) << "the floating window's menu opened";
  ASSERT_TRUE(closeMenu(q.pid(), floating));
  EXPECT_TRUE(samePixels(shown, referencePixels(kFloatingEnglish, where))) << "English";
  EXPECT_FALSE(samePixels(shown, referencePixels(kFloatingKorean, where)))
      << "the comparison tells the two apart";

  // Korean chosen from the tray while the window is pinned: its menu speaks Korean from then on.
  ASSERT_TRUE(chooseFromTrayMenu(q.pid(), {4, 1}));  // Language > 한국어
  ASSERT_TRUE(waitFor([&] {
    std::wstring language;
    return readSetting(L"language", language) && language == L"ko";
  }));
  shown = rightClickMenu(q.pid(), floating, where);
  ASSERT_GT(shown.width, 0) << "the floating window's menu opened again";
  ASSERT_TRUE(closeMenu(q.pid(), floating));
  EXPECT_TRUE(samePixels(shown, referencePixels(kFloatingKorean, where))) << "Korean";
}

}  // namespace
}  // namespace qvtest
