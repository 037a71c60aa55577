// The web-page mode: the capture browser window and the whole-page capture, with a stand-in
// browser control registered in this prefix (Wine has no web engine), and without it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_browser/fake_browser.h"
#include "harness_win.h"

namespace qvtest {
namespace {

constexpr wchar_t kBrowserClass[] =
    L"Software\\Classes\\CLSID\\{8856F961-340A-11D0-A96B-00C04FD705A2}\\InprocServer32";
constexpr wchar_t kUserAgent[] =
    L"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/128.0.0.0 "
    L"Safari/537.36 Edg/128.0.0.0";

// Reads a string value into a 2048-character buffer; size is counted in bytes. RRF_NOEXPAND
// returns expandable strings unexpanded. On any failure it returns an empty string, including a
// value too long for the buffer, so `found` is the only way to tell a missing value from an empty
// one.
std::wstring readString(HKEY root, const wchar_t* key, const wchar_t* name, bool* found = nullptr) {
  wchar_t buffer[2048];
  DWORD size = sizeof(buffer);
  const bool ok = ::RegGetValueW(root, key, name, RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND,
                                 nullptr, buffer, &size) == ERROR_SUCCESS;
  if (found) *found = ok;
  return ok ? std::wstring(buffer) : std::wstring();
}

// True only when the value exists and is a REG_DWORD.
bool readDword(HKEY root, const wchar_t* key, const wchar_t* name, DWORD& value) {
  DWORD size = sizeof(value);
  return ::RegGetValueW(root, key, name, RRF_RT_REG_DWORD, nullptr, &value, &size) == ERROR_SUCCESS;
}

// The stand-in control registered under the system browser's class id for the length of a test;
// the registration that was there comes back afterwards.
class BrowserStandIn {
 public:
  // Reads the previous registration before overwriting it, so the destructor can restore it.
  // Deleting the state key means seen() and the PopupCancelled read find only what this test's run
  // writes.
  BrowserStandIn() {
    previous_ = readString(HKEY_LOCAL_MACHINE, kBrowserClass, nullptr, &hadPrevious_);
    previousModel_ = readString(HKEY_LOCAL_MACHINE, kBrowserClass, L"ThreadingModel", &hadModel_);
    const std::wstring dll = testFolder() + L"fake_browser\\fake_browser.dll";
    set(nullptr, dll);
    set(L"ThreadingModel", L"Apartment");
    ::RegDeleteTreeW(HKEY_CURRENT_USER, fakebrowser::kStateKey);
  }
  ~BrowserStandIn() {
    // Each value is restored if it existed and deleted if it did not, so the key ends as it was
    // found.
    if (hadPrevious_)
      set(nullptr, previous_);
    else
      ::RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, kBrowserClass, nullptr);
    if (hadModel_)
      set(L"ThreadingModel", previousModel_);
    else
      ::RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, kBrowserClass, L"ThreadingModel");
  }
  static std::wstring seen(const wchar_t* name) {
    return readString(HKEY_CURRENT_USER, fakebrowser::kStateKey, name);
  }

 private:
  // The size in bytes includes the terminating null: "abc" gives (3 + 1) * 2 = 8.
  static void set(const wchar_t* name, const std::wstring& value) {
    ::RegSetKeyValueW(HKEY_LOCAL_MACHINE, kBrowserClass, name, REG_SZ, value.c_str(),
                      static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  }
  std::wstring previous_, previousModel_;
  bool hadPrevious_ = false, hadModel_ = false;
};

// Null when the parent has no child of that class.
HWND firstOfClass(HWND parent, const wchar_t* cls) {
  const std::vector<HWND> found = childrenOfClass(parent, cls);
  return found.empty() ? nullptr : found.front();
}
// A child's rectangle in its parent's client coordinates.
RECT placeOf(HWND child) {
  RECT r{};
  ::GetWindowRect(child, &r);
  ::MapWindowPoints(nullptr, ::GetParent(child), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

class WebCapture : public ::testing::Test {
 protected:
  // Captures are saved into `folder`, which the tests list and decode.
  void SetUp() override { startFromSettings(L"en", 1, folder.path()); }
  void TearDown() override { endAllInstances(); }

  // Picks the web-page mode and answers the browser window once it shows.
  HWND openBrowser(const Quorvel& q) {
    // Item 5 of the first picker is the web-page mode. The result of waitFor is ignored, so on a
    // timeout the caller gets null or a window not yet visible, and it asserts on that.
    if (!pickItem(pickers(q.hwnd())[0], 5)) return nullptr;
    HWND browser = nullptr;
    waitFor([&] {
      browser = windowOfClass(q.pid(), L"TFrmIExplorer");
      return browser && ::IsWindowVisible(browser);
    });
    return browser;
  }
  static HWND addressBox(HWND browser) { return firstOfClass(browser, L"Edit"); }
  // The two navigation buttons, back first.
  static std::vector<HWND> buttons(HWND browser) { return childrenOfClass(browser, L"Button"); }
  // Types nothing: puts `text` into the address box and presses Enter there.
  static void enterAddress(HWND browser, const std::wstring& text) {
    // Text is set synchronously. The Enter key down and character are posted, so they are handled
    // in order after it.
    HWND edit = addressBox(browser);
    ::SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    ::PostMessageW(edit, WM_KEYDOWN, VK_RETURN, 0x001C0001);
    ::PostMessageW(edit, WM_CHAR, L'\r', 0x001C0001);
  }
  // Browses to `url` and waits until the page has announced itself.
  static bool browse(HWND browser, const std::wstring& url) {
    enterAddress(browser, url);
    return waitFor([&] { return windowText(addressBox(browser)) == L"http://" + url; });
  }

  TempFolder folder;
};

TEST_F(WebCapture, TheBrowserWindowShowsItsToolbarAndAnnouncesItself) {
  BrowserStandIn standIn;
  Quorvel q;
  HWND browser = openBrowser(q);
  ASSERT_NE(browser, nullptr);
  EXPECT_EQ(::GetWindow(browser, GW_OWNER), nullptr) << "created without an owner window";
  EXPECT_TRUE(::GetWindowLongW(browser, GWL_STYLE) & WS_THICKFRAME) << "sizeable";
  RECT client{};
  ::GetClientRect(browser, &client);
  // Client area 695 x 572. The buttons are 25 wide at x 0 and 25, and the box width is 695 - 57 -
  // 8 = 630.
  EXPECT_EQ(client.right, 695);
  EXPECT_EQ(client.bottom, 572);

  HWND edit = addressBox(browser);
  ASSERT_NE(edit, nullptr);
  EXPECT_TRUE(waitFor([&] { return windowText(edit) == L"https://"; })) << "about:blank shows as https://";
  EXPECT_EQ(windowText(browser), windowText(q.hwnd())) << "about:blank's title is the program's";
  const auto navigation = buttons(browser);
  ASSERT_EQ(navigation.size(), 2u);
  EXPECT_EQ(placeOf(navigation[0]).left, 0);
  EXPECT_EQ(placeOf(navigation[1]).left, 25);
  for (HWND b : navigation) {
    EXPECT_FALSE(::IsWindowEnabled(b));
    EXPECT_EQ(placeOf(b).right - placeOf(b).left, 25);
    EXPECT_EQ(placeOf(b).bottom - placeOf(b).top, 37);
  }
  // The address box: 8 below the toolbar's top, 21 high, as wide as the room between the
  // buttons (57) and the right margin (8), also after a resize.
  RECT box = placeOf(edit);
  EXPECT_EQ(box.top, 8);
  EXPECT_EQ(box.bottom - box.top, 21);
  EXPECT_EQ(box.right - box.left, 695 - 57 - 8);
  HWND view = firstOfClass(browser, L"QuorvelBrowserHost");
  ASSERT_NE(view, nullptr);
  // The control starts at 37, the buttons' height, and fills the rest of the client area.
  EXPECT_EQ(placeOf(view).top, 37);
  EXPECT_EQ(placeOf(view).bottom, 572);
  EXPECT_EQ(placeOf(view).right, 695);
  RECT outer{};
  ::GetWindowRect(browser, &outer);
  ::SetWindowPos(browser, nullptr, 0, 0, outer.right - outer.left + 200, outer.bottom - outer.top + 50,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_TRUE(waitFor([&] {
    box = placeOf(edit);
    return box.right - box.left == 895 - 57 - 8;
  })) << box.right - box.left;
  EXPECT_EQ(placeOf(view).bottom, 622);

  // Before the first page: the standards mode for this program, and the user agent.
  DWORD mode = 0;
  EXPECT_TRUE(
      readDword(HKEY_CURRENT_USER,
                L"Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\FEATURE_BROWSER_EMULATION",
                L"quorvel.exe", mode));
  EXPECT_EQ(mode, 11001u);
  EXPECT_EQ(BrowserStandIn::seen(L"UserAgent"), std::wstring(kUserAgent) + L"\r\n");
  // The first navigation, done before any address is entered.
  EXPECT_EQ(BrowserStandIn::seen(L"Navigated"), L"about:blank");
}

TEST_F(WebCapture, EnterNavigatesToTheTrimmedTextAndTheToolbarFollowsTheBrowser) {
  BrowserStandIn standIn;
  Quorvel q;
  HWND browser = openBrowser(q);
  ASSERT_NE(browser, nullptr);
  HWND edit = addressBox(browser);
  ASSERT_TRUE(waitFor([&] { return windowText(edit) == L"https://"; }));
  const auto navigation = buttons(browser);
  ASSERT_EQ(navigation.size(), 2u);
  HWND back = navigation[0], forward = navigation[1];

  // Leading " \t" and trailing " \r\n " are trimmed; the space inside the query is kept.
  enterAddress(browser, L" \t page.test/one?title=First page \r\n ");
  ASSERT_TRUE(waitFor([&] { return windowText(edit) == L"http://page.test/one?title=First page"; }))
      << "the address the browser settled on";
  EXPECT_EQ(BrowserStandIn::seen(L"Navigated"), L"page.test/one?title=First page")
      << "trimmed, no scheme added";
  // The window's caption follows the page's title, which the page takes from its query.
  EXPECT_TRUE(waitFor([&] { return windowText(browser) == L"First page"; }));
  EXPECT_TRUE(::IsWindowEnabled(back));
  EXPECT_FALSE(::IsWindowEnabled(forward));

  ::SendMessageW(back, BM_CLICK, 0, 0);
  EXPECT_TRUE(waitFor([&] { return windowText(edit) == L"https://" && !::IsWindowEnabled(back); }))
      << "back on the first page";
  EXPECT_TRUE(::IsWindowEnabled(forward));
  EXPECT_EQ(windowText(browser), windowText(q.hwnd()));

  ::SendMessageW(forward, BM_CLICK, 0, 0);
  EXPECT_TRUE(waitFor([&] { return windowText(browser) == L"First page" && !::IsWindowEnabled(forward); }));
  EXPECT_TRUE(::IsWindowEnabled(back));

  // A page that asks for a new window: nothing opens, and the page itself is there.
  ASSERT_TRUE(browse(browser, L"page.test/popup?popup=1&title=Opener"));
  DWORD cancelled = 0;
  EXPECT_TRUE(waitFor(
      [&] { return readDword(HKEY_CURRENT_USER, fakebrowser::kStateKey, L"PopupCancelled", cancelled); }));
  EXPECT_EQ(cancelled, 1u) << "the new window was cancelled";
  EXPECT_TRUE(waitFor([&] { return windowText(browser) == L"Opener"; }));
}

TEST_F(WebCapture, AltDFocusesTheAddressBoxFromTheMainWindow) {
  BrowserStandIn standIn;
  Quorvel q;
  HWND browser = openBrowser(q);
  ASSERT_NE(browser, nullptr);
  HWND edit = addressBox(browser);
  // Focus is read from the main window's GUI thread, which finds the address box only if the
  // browser window shares that thread.
  auto focus = [&] {
    auto info = quorvel::sizedStruct<GUITHREADINFO>();
    ::GetGUIThreadInfo(::GetWindowThreadProcessId(q.hwnd(), nullptr), &info);
    return info.hwndFocus;
  };
  ::SetForegroundWindow(q.hwnd());
  ASSERT_TRUE(waitFor([&] { return ::GetForegroundWindow() == q.hwnd(); }));
  ASSERT_NE(focus(), edit);
  // Alt is held across the D press and released after it.
  keyEvent(VK_MENU, true);
  pressKey('D');
  keyEvent(VK_MENU, false);
  EXPECT_TRUE(waitFor([&] { return focus() == edit; }));
}

TEST_F(WebCapture, ACaptureHoldsTheWholePageAtItsComputedSize) {
  BrowserStandIn standIn;
  Quorvel q;
  HWND browser = openBrowser(q);
  ASSERT_NE(browser, nullptr);
  // The strip removed from computed widths; the first row keeps its 1506 (1500 + 6) uncut.
  const int cut = ::GetSystemMetrics(SM_CXEDGE) + ::GetSystemMetrics(SM_CXVSCROLL);
  // The width is the widest of the body (+ 6 and the scroll bar's strip, cut off again), the root
  // element and the frames; a refused frame ends the scan; sizes under 100 become 1024 (before the cut) and
  // 768.
  struct Row {
    const wchar_t* page;
    int width, height;
  } rows[] = {
      {L"page.test/tall?w=1500&h=2600", 1506, 2600},
      {L"page.test/frames?w=800&h=500&frames=1300x300,900x3100,deny,4000x4000", 1300 - cut, 3100},
      {L"page.test/root?w=500&h=400&dw=2000&dh=3000", 2000 - cut, 3000},
      {L"page.test/small?w=40&h=60", 1024 - cut, 768},
  };
  int n = 0;
  for (const auto& r : rows) {
    ASSERT_TRUE(browse(browser, r.page)) << testing::PrintToString(std::wstring(r.page));
    ASSERT_EQ(sendCopyData(q.hwnd(), L"{\"command\":\"capture\"}"), 1);
    // Each successful capture takes the next number: Q-001.png to Q-004.png over the four rows.
    const std::wstring name = L"Q-00" + std::to_wstring(++n) + L".png";
    Image png;
    ASSERT_TRUE(decodeImage(folder.path() + L"\\" + name, png)) << testing::PrintToString(name);
    EXPECT_EQ(png.width, r.width) << testing::PrintToString(std::wstring(r.page));
    EXPECT_EQ(png.height, r.height) << testing::PrintToString(std::wstring(r.page));
    int mismatches = 0;
    for (int y = 0; y < png.height; ++y)
      for (int x = 0; x < png.width; ++x) mismatches += png.pixel(x, y) != fakebrowser::pagePixel(x, y);
    EXPECT_EQ(mismatches, 0) << testing::PrintToString(std::wstring(r.page));
  }
  // The control is back in its place under the toolbar.
  HWND view = firstOfClass(browser, L"QuorvelBrowserHost");
  // After the captures, the control is back to the size it had before them.
  EXPECT_EQ(placeOf(view).bottom, 572);
  EXPECT_EQ(placeOf(view).right, 695);
}

TEST_F(WebCapture, PagesWhoseSizeCannotBeHadFailWithAClearMessage) {
  BrowserStandIn standIn;
  Quorvel q;
  HWND browser = openBrowser(q);
  ASSERT_NE(browser, nullptr);
  struct Row {
    const wchar_t* page;
    const wchar_t* message;
  } rows[] = {
      {L"page.test/nobody?fail=body&w=900&h=900",
       L"Capture failed.\r\rThe browser shows no page to capture."},
      {L"page.test/badwidth?fail=width&w=900&h=900",
       L"Capture failed.\r\rThe browser shows no page to capture."},
      {L"page.test/huge?w=60000&h=60000",
       L"Capture failed.\r\rThe page is too large to capture in one picture (60006 x 60000 pixels)."},
  };
  for (const auto& r : rows) {
    ASSERT_TRUE(browse(browser, r.page));
    AsyncSend send(q.hwnd(), WM_COPYDATA, 0, L"{\"command\":\"capture\"}");
    // The same strip as in the previous test. The placeholder 60006 becomes 60006 + e, so with e =
    // 19 the message reads 60025.
    const int e = ::GetSystemMetrics(SM_CXEDGE) + ::GetSystemMetrics(SM_CXVSCROLL);
    std::wstring expected = r.message;
    const std::size_t at = expected.find(L"60006");
    if (at != std::wstring::npos) expected.replace(at, 5, std::to_wstring(60006 + e));
    EXPECT_EQ(takeMessageBox(q.pid()), expected) << testing::PrintToString(std::wstring(r.page));
    ASSERT_TRUE(waitFor([&] { return send.done(); }));
  }
  // No failed capture left a file, not even an empty one.
  EXPECT_TRUE(folder.files().empty());
  // The control is back in its place, and the next page is captured.
  ASSERT_TRUE(browse(browser, L"page.test/after?w=300&h=200"));
  ASSERT_EQ(sendCopyData(q.hwnd(), L"{\"command\":\"capture\"}"), 1);
  // The first file written is still Q-001.png, since the failures used up no number.
  EXPECT_EQ(folder.files(), std::vector<std::wstring>{L"Q-001.png"});
}

TEST_F(WebCapture, ClosingByTheUserReturnsToFullScreenAndAModeChangeKeepsTheMode) {
  BrowserStandIn standIn;
  Quorvel q;
  HWND combo = pickers(q.hwnd())[0];
  HWND browser = openBrowser(q);
  ASSERT_NE(browser, nullptr);
  // The mode picker's own handler stores 0 for this mode: something else first, to see it stored.
  setSetting(L"area", 3);
  ::PostMessageW(browser, WM_CLOSE, 0, 0);
  EXPECT_TRUE(waitFor([&] { return !::IsWindow(browser); }));
  // Closing the browser puts the picker back on item 0.
  EXPECT_EQ(::SendMessageW(combo, CB_GETCURSEL, 0, 0), 0);
  DWORD area = 99;
  EXPECT_TRUE(waitFor([&] { return readSetting(L"area", area) && area == 0; })) << area;

  browser = openBrowser(q);
  ASSERT_NE(browser, nullptr);
  // Choosing item 2 while the browser is open closes it and stores 2 as "area".
  ASSERT_TRUE(pickItem(combo, 2));
  EXPECT_TRUE(waitFor([&] { return !::IsWindow(browser); }));
  EXPECT_EQ(::SendMessageW(combo, CB_GETCURSEL, 0, 0), 2) << "the drag mode stays chosen";
  EXPECT_TRUE(readSetting(L"area", area));
  EXPECT_EQ(area, 2u);
  EXPECT_EQ(windowOfClass(q.pid(), L"TFrmIExplorer"), nullptr);
}

TEST_F(WebCapture, WithoutAWebEngineTheWindowOpensAndACaptureFindsNoPage) {
  // Wine's own browser control, which has no engine here: it never holds a document.
  Quorvel q;
  HWND browser = openBrowser(q);
  ASSERT_NE(browser, nullptr);
  EXPECT_NE(addressBox(browser), nullptr);
  AsyncSend send(q.hwnd(), WM_COPYDATA, 0, L"{\"command\":\"capture\"}");
  EXPECT_EQ(takeMessageBox(q.pid()), L"Capture failed.\r\rThe browser shows no page to capture.");
  ASSERT_TRUE(waitFor([&] { return send.done(); }));
  EXPECT_TRUE(folder.files().empty());
}

}  // namespace
}  // namespace qvtest
