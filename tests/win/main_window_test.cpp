// The main window's pickers, cards and mouse menu, driven as a user drives them.
#include <gtest/gtest.h>

#include <thread>

#include "support/dib_info_win.h"
#include "support/gdi_owners_win.h"

#include "harness_win.h"
#include "support/wide_strings_win.h"

namespace qvtest {
namespace {

// Handles picked from the main window's children by class. combos keeps the order childWindows
// yields them in, so the index comments hold only as long as that order does.
struct Controls {
  std::vector<HWND> combos;  // mode, destination, JPG quality, WebP quality, OCR language
  HWND colorList = nullptr;
  HWND areaLabel = nullptr;
  HWND openButton = nullptr;
};

// Each child is matched on its class name without regard to case. For Button and Static the first
// match is kept, so areaLabel is the first label and openButton the first button, while a later
// ListBox replaces an earlier one.
Controls controlsOf(HWND main) {
  Controls c;
  for (HWND h : childWindows(main)) {
    const std::wstring cls = classNameOf(h);
    if (_wcsicmp(cls.c_str(), L"ComboBox") == 0) c.combos.push_back(h);
    if (_wcsicmp(cls.c_str(), L"ListBox") == 0) c.colorList = h;
    if (_wcsicmp(cls.c_str(), L"Button") == 0 && !c.openButton) c.openButton = h;
    if (_wcsicmp(cls.c_str(), L"Static") == 0 && !c.areaLabel) c.areaLabel = h;
  }
  return c;
}

// Outer width in screen pixels, taken from the window rectangle; the tests compare it with the
// design widths 145 and 82.
int widthOf(HWND h) {
  RECT r;
  ::GetWindowRect(h, &r);
  return r.right - r.left;
}

bool shown(HWND h) {
  return ::IsWindowVisible(h) != FALSE;
}

// #32768 is the system class of popup menus. A menu window that exists but is hidden counts as
// none, so callers can wait for a menu to appear or to go.
HWND openMenu() {
  HWND menu = ::FindWindowW(L"#32768", nullptr);
  return menu && ::IsWindowVisible(menu) ? menu : nullptr;
}

// Each test starts from cleared settings and a fresh instance. SetUp asserts five pickers, so no
// test indexes combos past its end.
class MainWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    clearSettings();
    setSetting(L"language", std::wstring(L"ko"));  // the texts below are the Korean ones
    q = std::make_unique<Quorvel>();
    c = controlsOf(q->hwnd());
    ASSERT_EQ(c.combos.size(), 5u);
  }
  void TearDown() override {
    q.reset();
    endAllInstances();
  }
  std::unique_ptr<Quorvel> q;
  Controls c;
};

// The first column with ink of `text` drawn in the window's font at `left` of a white strip.
int firstInkColumn(const std::wstring& text, int dpi, int left) {
  // The pixels are read as rows of 32-bit values, kWidth to a row. The scan runs column by column,
  // so the first non-white pixel found lies in the leftmost inked column.
  constexpr int kWidth = 120, kHeight = 40;
  const quorvel::WindowDc screen(nullptr);
  const quorvel::UniqueMemDc mem(::CreateCompatibleDC(screen.get()));
  const BITMAPINFO bi = quorvel::topDownDibInfo(kWidth, kHeight);
  void* bits = nullptr;
  const quorvel::UniqueBitmap dib(::CreateDIBSection(screen.get(), &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!dib || !bits) return -1;
  const quorvel::SelectObjectScope useBitmap(mem.get(), dib.get());
  LOGFONTW lf{};
  // Negative, so this is the character height: 12 pixels at 96 dpi, and MulDiv(12, 144, 96) = 18
  // at 144 dpi.
  lf.lfHeight = -::MulDiv(12, dpi, 96);
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfQuality = CLEARTYPE_QUALITY;
  wcscpy(lf.lfFaceName, L"Segoe UI");
  const quorvel::UniqueFont font(::CreateFontIndirectW(&lf));
  const quorvel::SelectObjectScope useFont(mem.get(), font.get());
  RECT all{0, 0, kWidth, kHeight};
  ::FillRect(mem.get(), &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
  ::SetBkMode(mem.get(), TRANSPARENT);
  ::TextOutW(mem.get(), left, 4, text.c_str(), static_cast<int>(text.size()));
  ::GdiFlush();
  // The top byte of each pixel is masked off, so only the colour decides what counts as ink.
  const auto* px = static_cast<const uint32_t*>(bits);
  for (int x = 0; x < kWidth; ++x)
    for (int y = 0; y < kHeight; ++y)
      if ((px[y * kWidth + x] & 0xFFFFFF) != 0xFFFFFF) return x;
  // Returns -1 when nothing was drawn or when the bitmap could not be made.
  return -1;
}

// The items of a dropped picker keep the system's padding from the list's border: their text
// starts where text drawn at the edge width (SM_CXEDGE) starts, not a pixel from the border.
TEST_F(MainWindow, DroppedPickerItemsKeepTheSystemsPaddingFromTheBorder) {
  HWND combo = c.combos[1];  // the destinations: PNG, JPG, GIF, BMP ...
  // The picker's own dpi, so the expected padding and font size match the monitor it is on.
  const int dpi = static_cast<int>(::GetDpiForWindow(combo));
  mouseMoveTo(0, 0);  // no item under the pointer
  ::SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
  HWND list = nullptr;
  ASSERT_TRUE(waitFor([&] { return (list = visibleWindowOfClass(q->pid(), L"ComboLBox")) != nullptr; }));
  const int itemHeight = static_cast<int>(::SendMessageW(combo, CB_GETITEMHEIGHT, 0, 0));
  ASSERT_GT(itemHeight, 0);
  POINT origin{0, 0};
  ::ClientToScreen(list, &origin);
  const int padding = ::GetSystemMetricsForDpi(SM_CXEDGE, static_cast<UINT>(dpi));
  const std::wstring texts[] = {L"JPG", L"GIF", L"BMP"};  // items 1 to 3, not selected
  std::string seen;
  const bool placed = waitFor([&] {
    seen.clear();
    bool all = true;
    for (int i = 0; i < 3; ++i) {
      // Item rows 1 to 3, each 60 pixels wide from the list's left edge. Row 0, the selected PNG,
      // is skipped.
      const Image row = grabScreen(
          RECT{origin.x, origin.y + (i + 1) * itemHeight, origin.x + 60, origin.y + (i + 2) * itemHeight});
      int first = -1;
      // Any pixel that is not pure white counts as ink, so the tested rows must show on white. The
      // outer loop stops at the first column that holds ink.
      for (int x = 0; x < row.width && first < 0; ++x)
        for (int y = 0; y < row.height; ++y)
          if (row.pixel(x, y) != 0xFFFFFF) {
            first = x;
            break;
          }
      // The same text is drawn off-screen at x = padding, and the column where its ink starts must
      // equal the list's column exactly.
      const int expected = firstInkColumn(texts[i], dpi, padding);
      seen += quorvel::wideToUtf8(texts[i]) + " at " + std::to_string(first) + " (expected " +
              std::to_string(expected) + ") ";
      all = all && first == expected;
    }
    return all;
  });
  ::SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0);
  EXPECT_TRUE(placed) << seen;
}

TEST_F(MainWindow, DestinationsThatNeedAMissingPieceFallBackToPng) {
  struct Row {
    int destination;
    std::wstring message;
  } rows[] = {
      {4, L"\"libwebp.dll\" 파일이 없습니다."},
      {5, L"\"ffmpeg.exe\" 파일이 없습니다."},
      {6, L"OCR 을 지원하지 않는 윈도우 환경입니다."},  // no recognition languages here
  };
  for (const auto& r : rows) {
    // saveto is set to 3 before each pick, so reading 0 afterwards shows that the program itself
    // stored PNG.
    setSetting(L"saveto", 3);
    // The pick blocks while its message box is open: pick from another thread.
    std::thread picker([&] { pickItem(c.combos[1], r.destination); });
    // The message box is taken before join, since the picking thread cannot finish while the box
    // is open.
    EXPECT_EQ(takeMessageBox(q->pid()), r.message) << r.destination;
    picker.join();
    EXPECT_EQ(::SendMessageW(c.combos[1], CB_GETCURSEL, 0, 0), 0) << "shows PNG again";
    // 145 is the full design width, because no quality picker sits beside PNG.
    EXPECT_EQ(widthOf(c.combos[1]), 145);
    DWORD saveto = 99;
    ASSERT_TRUE(readSetting(L"saveto", saveto));
    EXPECT_EQ(saveto, 0u) << r.destination;
    EXPECT_FALSE(shown(c.combos[3]));
    EXPECT_FALSE(shown(c.combos[4]));
  }
}

TEST_F(MainWindow, QualityPickersFollowTheDestination) {
  pickItem(c.combos[1], 1);  // JPG
  // Narrowed to 82 so that the quality picker fits at x 88, and 88 + 57 = 145.
  EXPECT_EQ(widthOf(c.combos[1]), 82);
  EXPECT_TRUE(shown(c.combos[2]));
  // The stored value is the item index (3), not the quality it stands for.
  EXPECT_EQ(::SendMessageW(c.combos[2], CB_GETCURSEL, 0, 0), 1) << "90 on a fresh install";
  pickItem(c.combos[2], 3);  // 70
  DWORD value = 0;
  ASSERT_TRUE(readSetting(L"jpeg_quality", value));
  EXPECT_EQ(value, 3u);
  EXPECT_FALSE(readSetting(L"webp_quality", value)) << "the other quality is untouched";
  pickItem(c.combos[1], 0);  // PNG
  EXPECT_EQ(widthOf(c.combos[1]), 145);
  EXPECT_FALSE(shown(c.combos[2]));
}

TEST_F(MainWindow, ModesSwitchCardsAndStoreOnlyTheFirstFour) {
  // Mode 6 stores 0 in area, and so does mode 4, even after mode 1 has stored 1.
  pickItem(c.combos[0], 6);  // colour picker: card 1
  EXPECT_TRUE(shown(c.colorList));
  EXPECT_FALSE(shown(c.combos[1]));
  DWORD area = 99;
  ASSERT_TRUE(readSetting(L"area", area));
  EXPECT_EQ(area, 0u);
  pickItem(c.combos[0], 1);
  ASSERT_TRUE(readSetting(L"area", area));
  EXPECT_EQ(area, 1u);
  EXPECT_FALSE(shown(c.colorList));
  EXPECT_TRUE(shown(c.combos[1]));
  pickItem(c.combos[0], 4);
  ASSERT_TRUE(readSetting(L"area", area));
  EXPECT_EQ(area, 0u);
}

TEST_F(MainWindow, RightButtonOnTheWiredPartsOpensTheMenu) {
  // A right-button release at client point (2, 2). Each menu is cancelled, and sent Escape if it
  // lingers, before the next target is tried.
  for (HWND target : {q->hwnd(), c.areaLabel}) {
    ::PostMessageW(target, WM_RBUTTONUP, 0, MAKELPARAM(2, 2));
    EXPECT_TRUE(waitFor([&] { return openMenu() != nullptr; })) << "a menu opens";
    ::PostMessageW(q->hwnd(), WM_CANCELMODE, 0, 0);
    HWND menu = openMenu();
    if (menu) ::PostMessageW(menu, WM_KEYDOWN, VK_ESCAPE, 0);
    ASSERT_TRUE(waitFor([&] { return openMenu() == nullptr; }));
  }
  // The button is not wired.
  ::PostMessageW(c.openButton, WM_RBUTTONUP, 0, MAKELPARAM(2, 2));
  ::SendMessageTimeoutW(q->hwnd(), WM_NULL, 0, 0, SMTO_NORMAL, 5000, nullptr);
  // The WM_NULL round trip above makes sure the posted click was handled, so the short wait only
  // has to catch a menu opening.
  EXPECT_FALSE(waitFor([&] { return openMenu() != nullptr; }, 300ms));
}

}  // namespace
}  // namespace qvtest
