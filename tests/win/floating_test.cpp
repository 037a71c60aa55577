// The floating destination: a capture pinned on the screen exactly where it was taken, dragged,
// saved through the system's save dialog in any of the five formats, and deleted, one or all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "fake_webp/fake_webp.h"
#include "harness_win.h"
#include "two_monitors_win.h"
#include "output/save_win.h"
#include "pattern_bitmap_win.h"

namespace qvtest {
namespace {

constexpr int kWindowControl = 4;
constexpr DWORD kFloating = 10;
// The menu's selectable items, from 1: save, mark up, delete this one, delete all.
constexpr int kSave = 1, kDelete = 3, kDeleteAll = 4;

RECT windowRect(HWND h) {
  RECT r{};
  ::GetWindowRect(h, &r);
  return r;
}

bool sameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string describe(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right - r.left) + "x" +
         std::to_string(r.bottom - r.top);
}

// The visible floating windows of process `pid`.
std::vector<HWND> floatingWindows(DWORD pid) {
  std::vector<HWND> found;
  for (HWND h = ::FindWindowW(L"TFrmFloating", nullptr); h;
       h = ::FindWindowExW(nullptr, h, L"TFrmFloating", nullptr)) {
    DWORD owner = 0;
    ::GetWindowThreadProcessId(h, &owner);
    if (owner == pid && ::IsWindowVisible(h)) found.push_back(h);
  }
  return found;
}

// Pixels of the screen over `r` that differ from the test pattern there.
int patternMismatches(const RECT& r) {
  return PatternWindow::mismatches(grabScreen(r), r.left, r.top);
}

// How far a decoded file taken over `r` is from the pattern: the pixels that differ, and the mean
// difference of a colour channel over the whole picture.
struct Difference {
  int pixels = 0;
  double mean = 0;
};
Difference patternDifference(const Image& img, const RECT& r) {
  Difference d;
  long long total = 0;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      const uint32_t a = img.pixel(x, y), b = PatternWindow::colorAt(r.left + x, r.top + y);
      if (a == b) continue;
      ++d.pixels;
      for (int shift = 0; shift < 24; shift += 8)
        total += std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF));
    }
  if (img.width > 0 && img.height > 0) d.mean = double(total) / (3.0 * img.width * img.height);
  return d;
}

std::vector<uint8_t> readFile(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

bool fileExists(const std::wstring& path) {
  return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string listing(const TempFolder& folder) {
  std::string text;
  for (const std::wstring& name : folder.files()) text += std::string(name.begin(), name.end()) + " ";
  return text;
}

// A visible top-level dialog window of `pid` whose child controls `fits` accepts.
HWND dialogOf(DWORD pid, const std::function<bool(const std::vector<HWND>&)>& fits) {
  for (HWND h = ::FindWindowW(L"#32770", nullptr); h; h = ::FindWindowExW(nullptr, h, L"#32770", nullptr)) {
    DWORD owner = 0;
    ::GetWindowThreadProcessId(h, &owner);
    if (owner == pid && ::IsWindowVisible(h) && fits(childWindows(h))) return h;
  }
  return nullptr;
}

// A message box of `pid`: its text is the static control 0xFFFF, and it has no lists (the save
// dialog has).
HWND messageBoxOf(DWORD pid) {
  return dialogOf(pid, [](const std::vector<HWND>& controls) {
    bool text = false;
    for (HWND c : controls) {
      if (classNameOf(c) == L"ComboBox") return false;
      text = text || (::GetDlgCtrlID(c) == 0xFFFF && classNameOf(c) == L"Static");
    }
    return text;
  });
}

std::wstring comboItem(HWND combo, int i) {
  const LRESULT n = ::SendMessageW(combo, CB_GETLBTEXTLEN, i, 0);
  if (n < 0 || n > 200) return L"";
  std::wstring text(static_cast<size_t>(n) + 1, L'\0');
  ::SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<size_t>(n));
  return text;
}

// The system's save dialog as a test drives it: through its window and its controls.
class SaveDialogDriver {
 public:
  // Waits for the save dialog of `pid`: the dialog whose file-type list has the five types.
  bool find(DWORD pid) {
    auto isTypeList = [](HWND c) {
      return classNameOf(c) == L"ComboBox" && ::SendMessageW(c, CB_GETCOUNT, 0, 0) == 5;
    };
    auto hasTypeList = [&](const std::vector<HWND>& controls) {
      return std::any_of(controls.begin(), controls.end(), isTypeList);
    };
    if (!waitFor([&] { return (dialog = dialogOf(pid, hasTypeList)) != nullptr; })) return false;
    for (HWND c : childWindows(dialog)) {
      if (isTypeList(c)) types = c;
      // The name field: the dialog's edit control (inside a combo box on some systems).
      if (classNameOf(c) == L"Edit" && ::IsWindowVisible(c) && !name) name = c;
    }
    return types && name;
  }
  std::vector<std::wstring> typeTexts() const {
    std::vector<std::wstring> texts;
    for (int i = 0; i < 5; ++i) texts.push_back(comboItem(types, i));
    return texts;
  }
  // The type at `position` (from 1) and the name, then the dialog's default button.
  void save(int position, const std::wstring& fileName) {
    pickItem(types, position - 1);
    ::SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(fileName.c_str()));
    ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(dialog, IDOK)));
  }
  void cancel() {
    ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(dialog, IDCANCEL)));
  }
  bool waitGone() const {
    return waitFor([&] { return !::IsWindow(dialog) || !::IsWindowVisible(dialog); });
  }
  std::wstring controls() const {
    std::wstring text;
    for (HWND c : childWindows(dialog))
      text += classNameOf(c) + L"#" + std::to_wstring(::GetDlgCtrlID(c)) + L"'" + windowText(c) + L"' ";
    return text;
  }

  HWND dialog = nullptr, types = nullptr, name = nullptr;
};

class Floating : public ::testing::Test {
 protected:
  void SetUp() override {
    startFromSettings(L"ko", 1, folder.path());
    setSetting(L"saveto", kFloating);
  }
  void TearDown() override { endAllInstances(); }

  // Starts the program in the window-control mode, which captures the window under the pointer
  // by its bounds.
  void start() {
    q = std::make_unique<Quorvel>();
    ASSERT_TRUE(pickItem(pickers(q->hwnd())[0], kWindowControl));
  }

  // Shows the pattern over `r`, captures it with the pointer on it, and answers the new floating
  // window (null when none came).
  HWND pin(const RECT& r) {
    patterns.push_back(std::make_unique<PatternWindow>(r));
    EXPECT_TRUE(patterns.back()->waitShown());
    const POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    const auto pointerOnCentre = [&] {
      POINT at{};
      ::GetCursorPos(&at);
      return at.x == centre.x && at.y == centre.y;
    };
    // The program sees the pointer there once its window highlight rings the pattern, and still
    // once it has gone idle: under Wine a window made earlier under the pointer (the previous
    // floating window) may still report the pointer's old place when the program reads its
    // events, which puts the pointer back there for everyone; the move is sent again then.
    const auto ringed = [&] {
      HWND ring = windowOfClass(q->pid(), L"TFrmLine");
      return ring && ::IsWindowVisible(ring) && pointerOnCentre() &&
             sameRect(windowRect(ring), RECT{r.left - 1, r.top - 1, r.right + 1, r.bottom + 1});
    };
    // That old place can also arrive while the capture is being sent. The capture reads the
    // pointer inside the message, and nothing but this test moves it to the centre: a pointer
    // found elsewhere after the message was elsewhere during it too, and the capture is taken
    // again (its window deleted) rather than blamed on the program.
    for (int attempt = 0; attempt < 3; ++attempt) {
      EXPECT_TRUE(waitFor([&] {
        mouseMoveTo(centre.x, centre.y);
        if (!waitFor(ringed, 2s)) return false;
        ::WaitForInputIdle(q->process().handle.get(), 2000);
        return ringed();
      })) << "the pointer is on the pattern";
      const std::vector<HWND> before = floatingWindows(q->pid());
      EXPECT_EQ(sendCopyData(q->hwnd(), L"{\"command\":\"capture\"}"), 1);
      const bool pointerStayed = pointerOnCentre();
      HWND added = nullptr;
      waitFor([&] {
        for (HWND h : floatingWindows(q->pid()))
          if (std::find(before.begin(), before.end(), h) == before.end()) added = h;
        return added != nullptr;
      });
      if (pointerStayed || !added) return added;
      EXPECT_TRUE(choose(added, kDelete));
      EXPECT_TRUE(waitFor([&] { return !::IsWindow(added); }));
    }
    ADD_FAILURE() << "the pointer did not stay on the pattern for one capture in three";
    return nullptr;
  }

  void removePatterns() { patterns.clear(); }

  // Opens the window's menu as a right click does and chooses the item at `position`.
  bool choose(HWND floating, int position) {
    ::PostMessageW(floating, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 5));
    ::PostMessageW(floating, WM_RBUTTONUP, 0, MAKELPARAM(5, 5));
    if (!waitFor([] {
          HWND m = ::FindWindowW(L"#32768", nullptr);
          return m && ::IsWindowVisible(m);
        }))
      return false;
    for (int i = 0; i < position; ++i) ::PostMessageW(floating, WM_KEYDOWN, VK_DOWN, 0);
    ::PostMessageW(floating, WM_KEYDOWN, VK_RETURN, 0);
    return waitFor([] {
      HWND m = ::FindWindowW(L"#32768", nullptr);
      return !m || !::IsWindowVisible(m);
    });
  }

  TempFolder folder;
  std::unique_ptr<Quorvel> q;
  std::vector<std::unique_ptr<PatternWindow>> patterns;
};

const RECT kFirst{100, 200, 500, 500};
const RECT kSecond{600, 250, 850, 420};

TEST_F(Floating, TwoCapturesPinTwoWindowsExactlyWhereTheyWereTaken) {
  start();
  HWND first = pin(kFirst);
  ASSERT_NE(first, nullptr);
  HWND second = pin(kSecond);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(floatingWindows(q->pid()).size(), 2u);
  const RECT a = windowRect(first), b = windowRect(second);
  EXPECT_TRUE(sameRect(a, RECT{100, 200, 500, 500})) << "left 100, top 200, 400 x 300: " << describe(a);
  EXPECT_TRUE(sameRect(b, kSecond)) << describe(b);

  for (HWND h : {first, second}) {
    const LONG style = ::GetWindowLongW(h, GWL_STYLE), ex = ::GetWindowLongW(h, GWL_EXSTYLE);
    EXPECT_TRUE(style & WS_POPUP);
    EXPECT_FALSE(style & (WS_CAPTION | WS_THICKFRAME | WS_BORDER)) << "no border, no caption";
    EXPECT_TRUE(ex & WS_EX_TOPMOST) << "always on top";
    EXPECT_TRUE(ex & WS_EX_TOOLWINDOW) << "no taskbar button";
    EXPECT_EQ(::GetWindow(h, GW_OWNER), nullptr) << "no owner";
    RECT client{};
    ::GetClientRect(h, &client);
    EXPECT_EQ(client.right, windowRect(h).right - windowRect(h).left) << "the picture fills the window";
  }

  // With the captured windows gone, the screen still shows exactly what they showed.
  removePatterns();
  EXPECT_TRUE(waitFor([&] { return patternMismatches(kFirst) == 0; }, 5s)) << patternMismatches(kFirst);
  EXPECT_TRUE(waitFor([&] { return patternMismatches(kSecond) == 0; }, 5s)) << patternMismatches(kSecond);

  // A change of desktop composition (off here) leaves the plain window as it is.
  ::SendMessageW(first, WM_DWMCOMPOSITIONCHANGED, 0, 0);
  ::SendMessageW(first, WM_DWMNCRENDERINGCHANGED, 1, 0);
  EXPECT_TRUE(sameRect(windowRect(first), kFirst));
  EXPECT_TRUE(waitFor([&] { return patternMismatches(kFirst) == 0; }, 5s));
}

TEST_F(Floating, DeleteRemovesItsWindowAndDeleteAllRemovesEveryOneFromEitherWindow) {
  start();
  HWND a = pin(kFirst);
  HWND b = pin(kSecond);
  ASSERT_TRUE(a && b);
  ASSERT_TRUE(choose(a, kDelete));
  EXPECT_TRUE(waitFor([&] { return !::IsWindow(a); })) << "deleted";
  EXPECT_EQ(floatingWindows(q->pid()), std::vector<HWND>{b}) << "only the one it was chosen on";

  struct Row {
    const char* on;
    bool last;
  } rows[] = {{"the last window", true}, {"the first window", false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.on);
    HWND c = pin(kFirst);
    ASSERT_NE(c, nullptr);
    const std::vector<HWND> open = floatingWindows(q->pid());
    ASSERT_EQ(open.size(), 2u);
    ASSERT_TRUE(choose(r.last ? c : (open[0] == c ? open[1] : open[0]), kDeleteAll));
    EXPECT_TRUE(waitFor([&] { return !::IsWindow(open[0]) && !::IsWindow(open[1]); })) << "both destroyed";
    EXPECT_TRUE(floatingWindows(q->pid()).empty());
    b = pin(kSecond);  // two again for the next row
    ASSERT_NE(b, nullptr);
  }
  // The program goes on: the main window still answers.
  EXPECT_EQ(sendCopyData(q->hwnd(), L"{\"command\":\"nothing\"}"), 0);
}

TEST_F(Floating, ADragOnThePictureMovesTheWindowWithIt) {
  start();
  HWND h = pin(kFirst);
  ASSERT_NE(h, nullptr);
  removePatterns();
  DWORD thread = ::GetWindowThreadProcessId(h, nullptr);
  auto moving = [&] {
    auto info = quorvel::sizedStruct<GUITHREADINFO>();
    return ::GetGUIThreadInfo(thread, &info) && (info.flags & GUI_INMOVESIZE) && info.hwndMoveSize == h;
  };
  // The pointer passing over the picture with no button held leaves the window where it is.
  for (int step = 0; step < 4; ++step) mouseMoveTo(150 + 40 * step, 250 + 30 * step);
  EXPECT_FALSE(waitFor([&] { return moving() || !sameRect(windowRect(h), kFirst); }, 1s))
      << describe(windowRect(h));

  // Pressed and moved, the system's move loop takes it from the point where the drag began.
  mouseMoveTo(200, 300);
  mouseButton(0, true);
  mouseMoveTo(201, 301);
  ASSERT_TRUE(waitFor(moving)) << "the system's move loop runs";
  for (int step = 1; step <= 4; ++step) mouseMoveTo(201 + 15 * step, 301 + 10 * step);
  mouseMoveTo(298, 364);  // a last step off the 15, 10 grid, so no intermediate place can pass for the end
  // The loop starts from the press or from a later pointer position, whichever the system takes as its
  // start (under load it may be one of the first steps); from there the window follows the pointer exactly.
  auto draggedAlong = [&] {
    const RECT now = windowRect(h);
    if (now.right - now.left != 400 || now.bottom - now.top != 300) return false;
    const POINT starts[] = {{200, 300}, {201, 301}, {216, 311}, {231, 321}};
    for (const POINT& s : starts)
      if (now.left - kFirst.left == 298 - s.x && now.top - kFirst.top == 364 - s.y) return true;
    return false;
  };
  // Under load the move loop may miss the steps sent while it was starting and stay where it last saw
  // the pointer. A step away and back to the end, now and then, makes it look again, as a hand that
  // goes on moving would; the end place is still the only one that passes.
  int polls = 0;
  EXPECT_TRUE(waitFor([&] {
    if (draggedAlong()) return true;
    if (++polls % 25 == 0) {
      mouseMoveTo(290, 360);
      mouseMoveTo(298, 364);
    }
    return false;
  })) << describe(windowRect(h));
  mouseButton(0, false);
  EXPECT_TRUE(waitFor([&] { return !moving(); })) << "the release ends it";
  EXPECT_TRUE(draggedAlong()) << describe(windowRect(h));
  // The picture goes with it, unchanged: the pattern of the place it was taken from.
  const RECT shown = windowRect(h);
  EXPECT_TRUE(waitFor([&] {
    const Image shot = grabScreen(shown);
    for (int py = 0; py < shot.height; ++py)
      for (int px = 0; px < shot.width; ++px)
        if (shot.pixel(px, py) != PatternWindow::colorAt(kFirst.left + px, kFirst.top + py)) return false;
    return true;
  }));
}

// Places the stand-in libwebp.dll beside the programs (quorvel.exe lives beside the tests) for a test.
class WebPBesideTheProgram {
 public:
  WebPBesideTheProgram() {
    ::DeleteFileW(path().c_str());
    placed_ = ::CopyFileW((testFolder() + L"fake_webp_full\\libwebp.dll").c_str(), path().c_str(), FALSE);
  }
  ~WebPBesideTheProgram() {
    waitFor([&] { return ::DeleteFileW(path().c_str()) || !fileExists(path()); }, 5s);
  }
  bool placed() const { return placed_; }

 private:
  static std::wstring path() { return testFolder() + L"libwebp.dll"; }
  bool placed_ = false;
};

TEST_F(Floating, SaveWritesTheTypeChosenInTheDialogWhateverTheName) {
  WebPBesideTheProgram webp;
  ASSERT_TRUE(webp.placed());
  start();
  HWND h = pin(kFirst);
  ASSERT_NE(h, nullptr);
  struct Row {
    int position;
    std::wstring name, format;
    double exactness;  // mean channel difference allowed; 0: exact
  } rows[] = {
      {1, L"pinned.png", L"png", 0},
      {2, L"pinned.jpg", L"jpeg", 12},
      {3, L"pinned.gif", L"gif", 16},  // dithered: the pattern has far more than 256 colours
      {4, L"pinned.bmp", L"bmp", 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ASSERT_TRUE(choose(h, kSave));
    SaveDialogDriver dialog;
    ASSERT_TRUE(dialog.find(q->pid())) << dialog.controls();
    const std::vector<std::wstring> types = dialog.typeTexts();
    for (int i = 0; i < 5; ++i) {
      const wchar_t* names[] = {L"PNG", L"JPG", L"GIF", L"BMP", L"WebP"};
      EXPECT_EQ(types[i].rfind(names[i], 0), 0u)
          << "type " << i + 1 << ": " << std::string(types[i].begin(), types[i].end());
    }
    const std::wstring path = folder.path() + L"\\" + r.name;
    // The first name goes in bare: the dialog opens in the program's save folder.
    dialog.save(r.position, &r == &rows[0] ? r.name : path);
    ASSERT_TRUE(dialog.waitGone()) << dialog.controls();
    ASSERT_TRUE(waitFor([&] { return fileExists(path); })) << listing(folder);
    Image img;
    std::wstring format;
    ASSERT_TRUE(waitFor([&] { return decodeImage(path, img, &format); }));
    EXPECT_EQ(format, r.format);
    EXPECT_EQ(img.width, 400);
    EXPECT_EQ(img.height, 300);
    const Difference d = patternDifference(img, kFirst);
    if (r.exactness == 0) {
      EXPECT_EQ(d.pixels, 0) << "the pinned pixels exactly";
    } else {
      EXPECT_LE(d.mean, r.exactness) << d.pixels;
    }
  }
  // WebP goes through the library beside the program, which writes what it encoded.
  ASSERT_TRUE(choose(h, kSave));
  SaveDialogDriver dialog;
  ASSERT_TRUE(dialog.find(q->pid()));
  const std::wstring path = folder.path() + L"\\pinned.webp";
  dialog.save(5, path);
  ASSERT_TRUE(dialog.waitGone());
  // Waited for whole: the file may be seen a moment before its bytes can be read.
  const std::vector<uint8_t> payload(kFakeWebPPayload, kFakeWebPPayload + kFakeWebPPayloadSize);
  EXPECT_TRUE(waitFor([&] { return fileExists(path) && readFile(path) == payload; }));
  EXPECT_TRUE(::IsWindowVisible(h)) << "the window stays after a save";
}

TEST_F(Floating, JpegIsSavedAtTheQualityTheMainWindowShows) {
  {
    // Whether this system's JPEG encoder heeds the quality at all.
    quorvel::ui::Bitmap probe(200, 150);
    paintPattern(probe);
    const std::wstring high = folder.path() + L"\\probe100.jpg", low = folder.path() + L"\\probe60.jpg";
    quorvel::BitmapToJPGFile(probe, high, 100);
    quorvel::BitmapToJPGFile(probe, low, 60);
    const bool heeded = readFile(high).size() != readFile(low).size();
    ::DeleteFileW(high.c_str());
    ::DeleteFileW(low.c_str());
    if (!heeded) GTEST_SKIP() << "this system's JPEG encoder writes the same file at every quality";
  }
  start();
  HWND h = pin(kFirst);
  ASSERT_NE(h, nullptr);
  // JPEG at the quality the main window's JPEG picker shows at the time of the save.
  const std::vector<HWND> combos = pickers(q->hwnd());
  ASSERT_GE(combos.size(), 3u);
  auto jpegSize = [&](int item, const std::wstring& name) -> std::size_t {
    EXPECT_TRUE(pickItem(combos[2], item));
    EXPECT_TRUE(choose(h, kSave));
    SaveDialogDriver dialog;
    EXPECT_TRUE(dialog.find(q->pid()));
    const std::wstring path = folder.path() + L"\\" + name;
    dialog.save(2, path);
    EXPECT_TRUE(dialog.waitGone());
    EXPECT_TRUE(waitFor([&] { return fileExists(path); }));
    return readFile(path).size();
  };
  const std::size_t best = jpegSize(0, L"q100.jpg"), least = jpegSize(4, L"q60.jpg");
  EXPECT_GT(best, least + least / 4) << "quality 100 against 60";
}

TEST_F(Floating, TheChosenTypeDecidesTheFormatNotTheNamesExtension) {
  start();
  HWND h = pin(kFirst);
  ASSERT_NE(h, nullptr);
  ASSERT_TRUE(choose(h, kSave));
  SaveDialogDriver dialog;
  ASSERT_TRUE(dialog.find(q->pid())) << dialog.controls();
  const std::wstring path = folder.path() + L"\\jpeg-data.png";
  dialog.save(2, path);  // JPG
  ASSERT_TRUE(dialog.waitGone());
  ASSERT_TRUE(waitFor([&] { return !folder.files().empty(); }));
  ASSERT_TRUE(waitFor([&] { return fileExists(path) || fileExists(path + L".jpg"); }));
  if (!fileExists(path)) {
    GTEST_SKIP() << "this system's save dialog adds the chosen type's extension to a name that has "
                    "another one, so a name ending in .png cannot come back with the JPG type here ("
                 << listing(folder) << ")";
  }
  const std::vector<uint8_t> bytes = readFile(path);
  ASSERT_GE(bytes.size(), 3u);
  EXPECT_EQ(bytes[0], 0xFF);
  EXPECT_EQ(bytes[1], 0xD8) << "JPEG data under the .png name";
  Image img;
  std::wstring format;
  ASSERT_TRUE(decodeImage(path, img, &format));
  EXPECT_EQ(format, L"jpeg");
}

TEST_F(Floating, CancellingTheDialogWritesNothing) {
  start();
  HWND h = pin(kFirst);
  ASSERT_NE(h, nullptr);
  ASSERT_TRUE(choose(h, kSave));
  SaveDialogDriver dialog;
  ASSERT_TRUE(dialog.find(q->pid())) << dialog.controls();
  ::SendMessageW(dialog.name, WM_SETTEXT, 0,
                 reinterpret_cast<LPARAM>((folder.path() + L"\\never.png").c_str()));
  dialog.cancel();
  ASSERT_TRUE(dialog.waitGone());
  // The program is idle again only after the dialog's handler returned: a capture proves it,
  // away from the middle of the screen, where Wine may still show the dialog for a moment.
  ASSERT_NE(pin(RECT{1000, 760, 1200, 900}), nullptr);
  EXPECT_TRUE(folder.files().empty());
  EXPECT_TRUE(::IsWindowVisible(h));
}

TEST_F(Floating, ASaveIntoAFolderThatVanishedIsReportedAndKeepsTheWindow) {
  start();
  HWND h = pin(kFirst);
  ASSERT_NE(h, nullptr);
  removePatterns();
  const std::wstring sub = folder.path() + L"\\gone", path = sub + L"\\pinned.png";
  ASSERT_TRUE(::CreateDirectoryW(sub.c_str(), nullptr));
  std::ofstream(path.c_str(), std::ios::binary) << "old";
  ASSERT_TRUE(choose(h, kSave));
  SaveDialogDriver dialog;
  ASSERT_TRUE(dialog.find(q->pid())) << dialog.controls();
  dialog.save(1, path);
  // The file exists, so the dialog asks before replacing it; meanwhile the folder goes.
  HWND prompt = nullptr;
  ASSERT_TRUE(waitFor([&] { return (prompt = messageBoxOf(q->pid())) != nullptr; })) << "overwrite prompt";
  ASSERT_TRUE(::DeleteFileW(path.c_str()));
  ASSERT_TRUE(::RemoveDirectoryW(sub.c_str()));
  pressButton(prompt, IDYES);
  ASSERT_TRUE(dialog.waitGone());
  HWND error = nullptr;
  ASSERT_TRUE(waitFor([&] {
    error = messageBoxOf(q->pid());
    return error && error != prompt;
  })) << "the failure is reported";
  const std::wstring text = messageBoxText(error);
  EXPECT_FALSE(text.empty());
  // The writer's error as the system words it, in the program's error box.
  wchar_t expected[256] = {};
  ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, ERROR_PATH_NOT_FOUND,
                   0, expected, 256, nullptr);
  std::wstring reason = expected;
  while (!reason.empty() && (reason.back() == L'\n' || reason.back() == L'\r')) reason.pop_back();
  EXPECT_NE(text.find(reason), std::wstring::npos) << std::string(text.begin(), text.end());
  EXPECT_EQ(::GetWindow(error, GW_OWNER), windowOfClass(q->pid(), L"QuorvelApplication"))
      << "the program's own box";
  pressButton(error, IDOK);
  EXPECT_TRUE(waitFor([&] { return !::IsWindow(error); }));
  EXPECT_FALSE(fileExists(sub));
  EXPECT_TRUE(::IsWindowVisible(h)) << "the window stays as it was";
  EXPECT_TRUE(sameRect(windowRect(h), kFirst)) << describe(windowRect(h));
  EXPECT_TRUE(waitFor([&] { return patternMismatches(kFirst) == 0; }, 5s));
}

TEST_F(Floating, TheWindowsStayWhenTheMainWindowHidesAndGoWhenTheProgramEnds) {
  start();
  ASSERT_NE(pin(kFirst), nullptr);
  ASSERT_NE(pin(kSecond), nullptr);
  // Closing the main window only hides the program in the notification area: the pinned
  // pictures have no owner and stay.
  ::PostMessageW(q->hwnd(), WM_CLOSE, 0, 0);
  ASSERT_TRUE(waitFor([&] { return !::IsWindowVisible(q->hwnd()); }));
  EXPECT_EQ(floatingWindows(q->pid()).size(), 2u);
  const DWORD pid = q->pid();
  q->quit();
  EXPECT_FALSE(q->process().running());
  EXPECT_TRUE(floatingWindows(pid).empty());
  DWORD code = 1;
  ::GetExitCodeProcess(q->process().handle.get(), &code);
  EXPECT_EQ(code, 0u) << "a clean end";
}

// Two monitors, the other one left of and above the primary: a capture there is pinned at its
// negative coordinates, one across both monitors straddles them, each showing what it took.
using TwoMonitorsFloating = OnTwoMonitors<Floating>;

TEST_F(TwoMonitorsFloating, CapturesPinWhereTheyWereTakenAlsoAtNegativeCoordinates) {
  const RECT& s = layout.secondary;
  ASSERT_TRUE(s.left < 0 || s.top < 0) << "the other monitor lies left of or above the primary";
  start();
  // One wholly on the secondary, 20 pixels from its outer corner, and one across the border of the two.
  const RECT onSecondary = s.left < 0 ? RECT{s.left + 20, s.top + 20, s.left + 420, s.top + 320}
                                      : RECT{s.right - 420, s.top + 20, s.right - 20, s.top + 320};
  const RECT across = s.left < 0 ? RECT{-150, 120, 250, 330} : RECT{300, -150, 560, 250};
  struct Row {
    const char* what;
    RECT r;
  } rows[] = {{"on the secondary", onSecondary}, {"across both monitors", across}};
  std::vector<HWND> pinned;
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.what) + " " + describe(row.r));
    HWND h = pin(row.r);
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(sameRect(windowRect(h), row.r)) << describe(windowRect(h));
    pinned.push_back(h);
  }
  // With the captured windows gone, the screen still shows exactly what they showed.
  removePatterns();
  for (const Row& row : rows)
    EXPECT_TRUE(waitFor([&] { return patternMismatches(row.r) == 0; }, 5s))
        << row.what << ": " << patternMismatches(row.r) << " pixels differ";
  ASSERT_TRUE(choose(pinned[0], kDeleteAll));
  EXPECT_TRUE(waitFor([&] { return floatingWindows(q->pid()).empty(); }));
}

}  // namespace
}  // namespace qvtest
