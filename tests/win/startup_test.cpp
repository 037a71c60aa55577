// When the main window first shows: after the whole start-up, centred, and never on "/start".
#include <gtest/gtest.h>

#include "harness_win.h"
#include "support/wide_strings_win.h"

namespace qvtest {
namespace {

bool visible(HWND h) {
  return h && ::IsWindowVisible(h);
}

// The start-up is held at two of its later steps by a message box each: another program holds the
// stored hotkey (the hotkey dialog says so while it is created, then asks for another key), and the
// stored destination is WebP without "libwebp.dll" beside the program (the destination picker's
// check says so). While a box is open the start-up waits for it, so what the main window shows at
// that moment is what it shows at that step.
class StartUp : public ::testing::Test {
 protected:
  void SetUp() override {
    clearSettings();
    setSetting(L"language", std::wstring(L"ko"));
    setSetting(L"hotkey", 0x7B + 0x4000 + 0x2000);  // Ctrl+Shift+F12
    ASSERT_TRUE(::RegisterHotKey(nullptr, 77, MOD_CONTROL | MOD_SHIFT, VK_F12));
  }
  void TearDown() override {
    ::UnregisterHotKey(nullptr, 77);
    endAllInstances();
  }
};

TEST_F(StartUp, TheWindowShowsOnlyAfterTheLastStepAndNeverOnStart) {
  struct Row {
    const wchar_t* args;
    bool shows;
  } rows[] = {{L"", true}, {L"/start", false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "arguments \"" << quorvel::wideToUtf8(r.args) << "\"");
    setSetting(L"saveto", 4);  // WebP; the fall-back of the run before stored PNG
    Quorvel q(r.args, /*waitVisible=*/false);
    ASSERT_TRUE(q.hwnd());
    HWND main = q.hwnd();

    // Step 9: the hotkey dialog is being created.
    HWND box = nullptr;
    ASSERT_TRUE(waitFor([&] { return (box = findMessageBox(q.pid())) != nullptr; }));
    EXPECT_FALSE(visible(main)) << "while the hotkey dialog is created";
    EXPECT_EQ(takeMessageBox(q.pid()),
              L"알수없는 프로그램이 단축키를 사용중입니다.\r\r단축키를 변경해주세요.\r\rCtrl+Shift+F12");
    HWND dialog = nullptr;
    ASSERT_TRUE(waitFor([&] { return visible(dialog = windowOfClass(q.pid(), L"TFrmHotKey")); }));
    EXPECT_FALSE(visible(main)) << "while the hotkey dialog asks for a key";
    ::PostMessageW(childWithText(dialog, L"취소"), BM_CLICK, 0, 0);
    EXPECT_EQ(takeMessageBox(q.pid()),
              L"단축키가 설정되지 못해 캡쳐기능이 작동하지 않습니다.\r\rCtrl+Shift+F12");

    // Step 10: the destination picker's check of the loaded destination.
    ASSERT_TRUE(waitFor([&] { return (box = findMessageBox(q.pid())) != nullptr; }));
    EXPECT_FALSE(visible(main)) << "while the loaded destination is checked";
    EXPECT_EQ(takeMessageBox(q.pid()), L"\"libwebp.dll\" 파일이 없습니다.");

    // The start-up has ended once the window answers a message.
    ASSERT_TRUE(::SendMessageTimeoutW(main, WM_NULL, 0, 0, SMTO_NORMAL, 10000, nullptr));
    EXPECT_EQ(visible(main), r.shows);
    if (!r.shows) {
      EXPECT_TRUE(windowOfClass(q.pid(), L"QuorvelNotifyIcon")) << "the notification-area icon is there";
      continue;
    }
    // Shown with the checked destination (PNG) in place, centred in the work area.
    HWND destinations =
        ::FindWindowExW(::GetParent(childWithText(main, L"저장형식")), nullptr, L"ComboBox", nullptr);
    ASSERT_TRUE(destinations);
    EXPECT_EQ(::SendMessageW(destinations, CB_GETCURSEL, 0, 0), 0);
    RECT w, work;
    ::GetWindowRect(main, &w);
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    EXPECT_LE(std::abs((w.left + w.right) - (work.left + work.right)), 1);
    EXPECT_LE(std::abs((w.top + w.bottom) - (work.top + work.bottom)), 1);
  }
}

}  // namespace
}  // namespace qvtest
