// The global capture hotkey: registration at start, the dialog's OK and Cancel, the message.
#include <gtest/gtest.h>

#include <oleacc.h>

#include "harness_win.h"

namespace qvtest {
namespace {

HWND hotKeyDialog(DWORD pid) {
  return windowOfClass(pid, L"TFrmHotKey");
}

DWORD snippingValue() {
  DWORD value = 0xFFFF, size = sizeof(value);
  if (::RegGetValueW(HKEY_CURRENT_USER, L"Control Panel\\Keyboard", L"PrintScreenKeyForSnippingEnabled",
                     RRF_RT_REG_DWORD, nullptr, &value, &size) != ERROR_SUCCESS)
    return 0xFFFF;
  return value;
}

class HotKey : public ::testing::Test {
 protected:
  void SetUp() override {
    startFromSettings(L"ko", 1, folder.path());  // the texts below are the Korean ones
  }
  void TearDown() override { endAllInstances(); }
  TempFolder folder;
};

TEST_F(HotKey, FreshStartRegistersPrintScreenAndThePressCaptures) {
  Quorvel q;
  pressPrintScreen();
  EXPECT_TRUE(waitFor([&] { return folder.files() == std::vector<std::wstring>{L"Q-001.png"}; }))
      << "PrintScreen took a capture";
  // The dialog shows PrintScreen with no modifier ticked.
  HWND dialog = hotKeyDialog(q.pid());
  ASSERT_TRUE(dialog);
  EXPECT_FALSE(::IsWindowVisible(dialog));
  for (const wchar_t* box : {L"Shift", L"Ctrl", L"Alt"}) {
    HWND check = childWithText(dialog, box);
    ASSERT_TRUE(check) << box;
    EXPECT_EQ(::SendMessageW(check, BM_GETCHECK, 0, 0), BST_UNCHECKED) << box;
  }
}

TEST_F(HotKey, OnlyItsOwnIdentifierStartsACapture) {
  Quorvel q;
  HWND dialog = hotKeyDialog(q.pid());
  ASSERT_TRUE(dialog);
  ::SendMessageW(dialog, WM_HOTKEY, 0x1234, 0);
  EXPECT_TRUE(folder.files().empty());
  const ATOM id = ::GlobalFindAtomW(L"QuorvelHotKey");
  ASSERT_NE(id, 0);
  ::SendMessageW(dialog, WM_HOTKEY, id, 0);
  EXPECT_EQ(folder.files().size(), 1u);
}

TEST_F(HotKey, HeldCombinationGivesTheMessageAndTheModalDialog) {
  // Another program holds Ctrl+Shift+F12 before we start.
  ASSERT_TRUE(::RegisterHotKey(nullptr, 77, MOD_CONTROL | MOD_SHIFT, VK_F12));
  setSetting(L"hotkey", 0x7B + 0x4000 + 0x2000);
  Quorvel q(L"", /*waitVisible=*/false);
  EXPECT_EQ(takeMessageBox(q.pid()),
            L"알수없는 프로그램이 단축키를 사용중입니다.\r\r단축키를 변경해주세요.\r\rCtrl+Shift+F12");
  HWND dialog = nullptr;
  ASSERT_TRUE(waitFor([&] { return (dialog = hotKeyDialog(q.pid())) && ::IsWindowVisible(dialog); }))
      << "the dialog is shown for another key";
  EXPECT_EQ(::SendMessageW(childWithText(dialog, L"Ctrl"), BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(::SendMessageW(childWithText(dialog, L"Shift"), BM_GETCHECK, 0, 0), BST_CHECKED);

  // OK with the held combination: refused, the dialog stays.
  ::PostMessageW(childWithText(dialog, L"확인"), BM_CLICK, 0, 0);
  EXPECT_EQ(takeMessageBox(q.pid()), L"단축키가 다른 프로그램에서 사용중입니다.\r\rCtrl+Shift+F12");
  EXPECT_TRUE(::IsWindowVisible(dialog));

  // Cancel: the stored (held) key cannot come back either; the dialog closes anyway.
  ::PostMessageW(childWithText(dialog, L"취소"), BM_CLICK, 0, 0);
  EXPECT_EQ(takeMessageBox(q.pid()),
            L"단축키가 설정되지 못해 캡쳐기능이 작동하지 않습니다.\r\rCtrl+Shift+F12");
  EXPECT_TRUE(waitFor([&] { return !::IsWindowVisible(dialog); }));
  ::UnregisterHotKey(nullptr, 77);
}

TEST_F(HotKey, CancelRestoresTheStoredKey) {
  Quorvel q;
  HWND dialog = hotKeyDialog(q.pid());
  ASSERT_TRUE(dialog);
  // The menu's "단축키 설정" shows the dialog.
  ASSERT_TRUE(chooseFromTrayMenu(q.pid(), {3}));
  ASSERT_TRUE(waitFor([&] { return ::IsWindowVisible(dialog) != FALSE; }));
  // Change the controls (Alt+A) without confirming, then cancel.
  HWND combo = ::FindWindowExW(::GetParent(childWithText(dialog, L"Alt")), nullptr, L"ComboBox", nullptr);
  ASSERT_TRUE(combo);
  ::SendMessageW(combo, CB_SETCURSEL, 1, 0);
  ::SendMessageW(childWithText(dialog, L"Alt"), BM_SETCHECK, BST_CHECKED, 0);
  ::SendMessageW(childWithText(dialog, L"취소"), BM_CLICK, 0, 0);
  EXPECT_TRUE(waitFor([&] { return !::IsWindowVisible(dialog); }));
  EXPECT_EQ(::SendMessageW(combo, CB_GETCURSEL, 0, 0), 0) << "PrintScreen is shown again";
  EXPECT_EQ(::SendMessageW(childWithText(dialog, L"Alt"), BM_GETCHECK, 0, 0), BST_UNCHECKED);
  DWORD stored = 0;
  EXPECT_FALSE(readSetting(L"hotkey", stored)) << "nothing was stored";
  pressPrintScreen();
  EXPECT_TRUE(waitFor([&] { return folder.files().size() == 1; })) << "PrintScreen still captures";
}

TEST_F(HotKey, OkStoresAndRegistersTheNewKey) {
  Quorvel q;
  HWND dialog = hotKeyDialog(q.pid());
  HWND combo = ::FindWindowExW(::GetParent(childWithText(dialog, L"Alt")), nullptr, L"ComboBox", nullptr);
  ASSERT_TRUE(combo);
  ::SendMessageW(combo, CB_SETCURSEL, 1, 0);  // A
  ::SendMessageW(childWithText(dialog, L"Ctrl"), BM_SETCHECK, BST_CHECKED, 0);
  ::SendMessageW(childWithText(dialog, L"확인"), BM_CLICK, 0, 0);
  DWORD stored = 0;
  ASSERT_TRUE(readSetting(L"hotkey", stored));
  EXPECT_EQ(stored, 0x41u + 0x4000u);
  // PrintScreen is free again for others; Ctrl+A is ours.
  EXPECT_TRUE(::RegisterHotKey(nullptr, 78, 0, VK_SNAPSHOT));
  ::UnregisterHotKey(nullptr, 78);
  EXPECT_FALSE(::RegisterHotKey(nullptr, 79, MOD_CONTROL, 'A'));
}

// The dialog as a Windows dialog box: its group caption stands on the dialog's white, Escape is
// Cancel and Enter is OK, which shows the default mark.
TEST_F(HotKey, CaptionOnWhiteEscapeCancelsEnterConfirms) {
  Quorvel q;
  HWND dialog = hotKeyDialog(q.pid());
  ASSERT_TRUE(dialog);
  HWND ok = childWithText(dialog, L"확인"), cancel = childWithText(dialog, L"취소");
  HWND group = childWithText(dialog, L"설정"), shift = childWithText(dialog, L"Shift");
  ASSERT_TRUE(ok && cancel && group && shift);
  EXPECT_EQ(::GetWindowLongW(ok, GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON) << "OK is the default";
  EXPECT_EQ(::GetWindowLongW(cancel, GWL_STYLE) & BS_TYPEMASK, BS_PUSHBUTTON);
  HWND combo = ::FindWindowExW(::GetParent(shift), nullptr, L"ComboBox", nullptr);
  ASSERT_TRUE(combo);
  const auto open = [&] {
    return chooseFromTrayMenu(q.pid(), {3}) &&
           waitFor([&] { return ::IsWindowVisible(dialog) && ::GetForegroundWindow() == dialog; });
  };
  ASSERT_TRUE(open());

  // The caption's line: the frame's text over the top of the group, all of it on the dialog's white
  // but for the letters, never on a patch of the system's grey.
  RECT g;
  ::GetWindowRect(group, &g);
  const uint32_t face = ::GetSysColor(COLOR_3DFACE);
  const uint32_t grey = (face & 0xFF) << 16 | (face & 0xFF00) | (face >> 16 & 0xFF);
  int greyPixels = 0, darkPixels = 0, area = 0;
  EXPECT_TRUE(waitFor([&] {
    const Image caption = grabScreen(RECT{g.left, g.top, g.left + 60, g.top + 16});
    area = caption.width * caption.height;
    greyPixels = darkPixels = 0;
    for (int y = 0; y < caption.height; ++y)
      for (int x = 0; x < caption.width; ++x) {
        greyPixels += caption.pixel(x, y) == grey;
        darkPixels += (caption.pixel(x, y) & 0xFF) < 0x80;
      }
    return darkPixels > 0 && greyPixels < area / 20;
  })) << darkPixels
      << " pixels of the caption's letters, " << greyPixels << " of " << area << " on the system's grey";

  // Escape is Cancel: the controls go back to the stored key and nothing is stored.
  ::SendMessageW(shift, BM_SETCHECK, BST_CHECKED, 0);
  pressKey(VK_ESCAPE);
  ASSERT_TRUE(waitFor([&] { return !::IsWindowVisible(dialog); })) << "Escape closes the dialog";
  EXPECT_EQ(::SendMessageW(shift, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  DWORD stored = 0;
  EXPECT_FALSE(readSetting(L"hotkey", stored));

  // Enter is OK: Ctrl+A is stored.
  ASSERT_TRUE(open());
  ::SendMessageW(combo, CB_SETCURSEL, 1, 0);  // A
  ::SendMessageW(childWithText(dialog, L"Ctrl"), BM_SETCHECK, BST_CHECKED, 0);
  pressKey(VK_RETURN);
  ASSERT_TRUE(waitFor([&] { return !::IsWindowVisible(dialog); })) << "Enter closes the dialog";
  ASSERT_TRUE(readSetting(L"hotkey", stored));
  EXPECT_EQ(stored, 0x41u + 0x4000u);
}

// From the keyboard alone: the dialog opens on its default button; Tab visits the three boxes, the
// key picker and both buttons in reading order and comes round, Shift+Tab goes back, Space ticks
// the box with the focus; each control tells a screen reader its name and what it is.
TEST_F(HotKey, TabWalksTheDialogInReadingOrderAndEachControlIsNamed) {
  Quorvel q;
  HWND dialog = hotKeyDialog(q.pid());
  ASSERT_TRUE(dialog);
  HWND ok = childWithText(dialog, L"확인"), cancel = childWithText(dialog, L"취소");
  HWND shift = childWithText(dialog, L"Shift"), ctrl = childWithText(dialog, L"Ctrl"),
       alt = childWithText(dialog, L"Alt");
  ASSERT_TRUE(ok && cancel && shift && ctrl && alt);
  HWND combo = ::FindWindowExW(::GetParent(shift), nullptr, L"ComboBox", nullptr);
  ASSERT_TRUE(combo);
  ASSERT_TRUE(chooseFromTrayMenu(q.pid(), {3}));
  ASSERT_TRUE(waitFor([&] { return ::IsWindowVisible(dialog) && ::GetForegroundWindow() == dialog; }));
  EXPECT_TRUE(waitFor([&] { return focusOf(dialog) == ok; })) << describeWindow(focusOf(dialog));

  const std::vector<HWND> stops = {shift, ctrl, alt, combo, ok, cancel};
  const HWND start = focusOf(dialog);
  const auto forward = tabWalk(dialog, 6);
  EXPECT_TRUE(goesRound(stops, start, forward, false)) << "Tab visited " << describeWindows(forward);
  const auto backward = tabWalk(dialog, 6, /*backwards=*/true);
  EXPECT_TRUE(goesRound(stops, start, backward, true)) << "Shift+Tab visited " << describeWindows(backward);

  const struct {
    HWND control;
    std::wstring name;
    long role;
  } rows[] = {{shift, L"Shift", ROLE_SYSTEM_CHECKBUTTON}, {ctrl, L"Ctrl", ROLE_SYSTEM_CHECKBUTTON},
              {alt, L"Alt", ROLE_SYSTEM_CHECKBUTTON},     {combo, L"단축키", ROLE_SYSTEM_COMBOBOX},
              {ok, L"확인", ROLE_SYSTEM_PUSHBUTTON},      {cancel, L"취소", ROLE_SYSTEM_PUSHBUTTON}};
  for (const auto& r : rows) {
    const AccessibleInfo info = accessibleInfo(r.control);
    EXPECT_EQ(info.name, r.name) << describeWindow(r.control);
    EXPECT_EQ(info.role, r.role) << describeWindow(r.control);
  }

  // Shift+Tab from OK reaches the picker; once more, Alt; Space ticks it.
  const auto toAlt = tabWalk(dialog, 2, /*backwards=*/true);
  ASSERT_EQ(toAlt.back(), alt) << describeWindows(toAlt);
  pressKey(VK_SPACE);
  EXPECT_TRUE(waitFor([&] { return ::SendMessageW(alt, BM_GETCHECK, 0, 0) == BST_CHECKED; }));
  pressKey(VK_ESCAPE);
  ASSERT_TRUE(waitFor([&] { return !::IsWindowVisible(dialog); })) << "Escape cancels";
}

TEST_F(HotKey, EveryStartTurnsOffTheSnippingKey) {
  for (DWORD before : {1u, 0xFFFFu}) {
    HKEY key = nullptr;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Keyboard", 0, nullptr, 0, KEY_ALL_ACCESS,
                                nullptr, &key, nullptr),
              ERROR_SUCCESS);
    if (before == 0xFFFFu)
      ::RegDeleteValueW(key, L"PrintScreenKeyForSnippingEnabled");
    else
      ::RegSetValueExW(key, L"PrintScreenKeyForSnippingEnabled", 0, REG_DWORD,
                       reinterpret_cast<const BYTE*>(&before), 4);
    ::RegCloseKey(key);
    setSetting(L"hotkey", 0x41 + 0x8000);  // whatever key is chosen
    Quorvel q;
    EXPECT_EQ(snippingValue(), 0u) << "value before start: " << before;
  }
}

}  // namespace
}  // namespace qvtest
