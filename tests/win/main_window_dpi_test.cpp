// The main window at other dpi values: every control at its scaled design place, the widths that
// code sets among them, and text drawn in fonts of the new size.
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "harness_win.h"
#include "ui/dpi.h"

namespace qvtest {
namespace {

using quorvel::ui::scaleToDpi;

struct DesignRect {
  int x, y, w, h;
};

// The main window's layout in design pixels, in the order the controls are created (which is the
// order EnumChildWindows walks them: depth first, siblings in creation order). `parent` is the
// row of the parent window, -1 for the main window itself.
struct Place {
  const char* name;
  const wchar_t* cls;
  int parent;
  DesignRect rect;
};
const Place kLayout[] = {
    {"LblArea", L"Static", -1, {8, 8, 146, 15}},
    {"ChkArea", L"ComboBox", -1, {9, 29, 145, 22}},
    {"PnlMain", L"QuorvelPanel", -1, {8, 60, 145, 96}},
    {"Card1", L"QuorvelPanel", 2, {0, 0, 145, 96}},
    {"LblSaveTo", L"Static", 3, {0, 0, 145, 15}},
    {"ChkSaveTo", L"ComboBox", 3, {0, 21, 145, 22}},  // width: see kDestinationRow
    {"ChkJPEG_qual", L"ComboBox", 3, {88, 21, 57, 22}},
    {"ChkWebp_qual", L"ComboBox", 3, {88, 21, 57, 22}},
    {"ChkOCR_lang", L"ComboBox", 3, {78, 21, 67, 22}},
    {"BtnOpenDir", L"Button", 3, {0, 63, 145, 33}},
    {"Card2", L"QuorvelPanel", 2, {0, 0, 145, 96}},
    {"ShpColor", L"QuorvelShape", 10, {0, 0, 15, 15}},
    {"LblColor", L"Static", 10, {23, 0, 100, 15}},
    {"LstColor", L"ListBox", 10, {0, 21, 145, 75}},
    {"Card3", L"QuorvelPanel", 2, {0, 0, 145, 96}},
    {"Panel1", L"QuorvelPanel", 14, {0, 0, 145, 96}},
    // The badge's labels lie above the circle they stand on, so they come first among its siblings.
    {"LvlRecTime", L"Static", 15, {24, 51, 97, 15}},
    {"Label1", L"Static", 15, {24, 30, 97, 15}},
    {"ShpRec", L"QuorvelShape", 15, {0, 8, 145, 81}},
    {"LblCopyright", L"Static", -1, {8, 168, 146, 17}},
};
constexpr int kDestinationRow = 5, kAreaLabelRow = 0, kCreditRow = 19;
constexpr int kClientWidth = 162, kClientHeight = 191;

// Where a design rectangle lands in the main window's client area at `dpi`: each coordinate and
// size scaled on its own, positions summed along the parents, as the form lays them out.
RECT expectedPlace(int row, int dpi, int destinationWidth) {
  const Place& p = kLayout[row];
  const int w = row == kDestinationRow ? destinationWidth : p.rect.w;
  RECT r{scaleToDpi(p.rect.x, dpi), scaleToDpi(p.rect.y, dpi), 0, 0};
  for (int up = p.parent; up >= 0; up = kLayout[up].parent) {
    r.left += scaleToDpi(kLayout[up].rect.x, dpi);
    r.top += scaleToDpi(kLayout[up].rect.y, dpi);
  }
  r.right = r.left + scaleToDpi(w, dpi);
  r.bottom = r.top + scaleToDpi(p.rect.h, dpi);
  return r;
}

RECT placeInClient(HWND main, HWND child) {
  RECT r;
  ::GetWindowRect(child, &r);
  ::MapWindowPoints(nullptr, main, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

std::string text(const RECT& r) {
  std::ostringstream s;
  s << "(" << r.left << "," << r.top << " " << r.right - r.left << "x" << r.bottom - r.top << ")";
  return s.str();
}

// WM_DPICHANGED as Windows sends it: the new dpi in both words and the suggested window rectangle,
// here the window's top-left corner kept and its size made for the client area at the new dpi.
// The rectangle travels by address, so it is placed at one address in both processes: it arrives
// whether or not the system copies it across.
bool sendDpiChanged(HANDLE process, HWND hwnd, int dpi) {
  RECT window;
  ::GetWindowRect(hwnd, &window);
  RECT suggested{0, 0, scaleToDpi(kClientWidth, dpi), scaleToDpi(kClientHeight, dpi)};
  ::AdjustWindowRectExForDpi(&suggested, static_cast<DWORD>(::GetWindowLongW(hwnd, GWL_STYLE)), FALSE,
                             static_cast<DWORD>(::GetWindowLongW(hwnd, GWL_EXSTYLE)), static_cast<UINT>(dpi));
  ::OffsetRect(&suggested, window.left - suggested.left, window.top - suggested.top);

  std::vector<void*> taken;  // remote blocks whose address is busy here
  void* shared = nullptr;
  for (int attempt = 0; attempt < 32 && !shared; ++attempt) {
    void* remote = ::VirtualAllocEx(process, nullptr, sizeof(RECT), MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (!remote) break;
    if (::VirtualAlloc(remote, sizeof(RECT), MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE) == remote)
      shared = remote;
    else
      taken.push_back(remote);
  }
  for (void* p : taken) ::VirtualFreeEx(process, p, 0, MEM_RELEASE);
  if (!shared) return false;
  *static_cast<RECT*>(shared) = suggested;
  SIZE_T written = 0;
  bool ok = ::WriteProcessMemory(process, shared, &suggested, sizeof(suggested), &written) &&
            written == sizeof(suggested);
  DWORD_PTR result = 0;
  ok = ok && ::SendMessageTimeoutW(hwnd, WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                                   reinterpret_cast<LPARAM>(shared), SMTO_NORMAL, 10000, &result);
  ::VirtualFree(shared, 0, MEM_RELEASE);
  ::VirtualFreeEx(process, shared, 0, MEM_RELEASE);
  return ok;
}

// The height of the text drawn in a control, in screen pixels: the rows between the first and the
// last that hold a pixel far from the control's background.
int inkHeight(HWND control) {
  RECT r;
  ::GetClientRect(control, &r);
  ::MapWindowPoints(control, nullptr, reinterpret_cast<POINT*>(&r), 2);
  const Image shot = grabScreen(r);
  if (shot.width == 0 || shot.height == 0) return 0;
  const uint32_t back = shot.pixel(0, 0);
  auto inked = [&](uint32_t c) {
    int d = 0;
    for (int s = 0; s < 24; s += 8) d += std::abs(int((c >> s) & 0xFF) - int((back >> s) & 0xFF));
    return d > 192;
  };
  int first = -1, last = -1;
  for (int y = 0; y < shot.height; ++y)
    for (int x = 0; x < shot.width; ++x)
      if (inked(shot.pixel(x, y))) {
        if (first < 0) first = y;
        last = y;
        break;
      }
  return first < 0 ? 0 : last - first + 1;
}

class MainWindowDpi : public ::testing::Test {
 protected:
  void SetUp() override {
    clearSettings();
    setSetting(L"language", std::wstring(L"ko"));
    q = std::make_unique<Quorvel>();
    ASSERT_TRUE(q->hwnd());
  }
  void TearDown() override {
    q.reset();
    endAllInstances();
  }

  // Compares the window and every control with the layout at `dpi`.
  void expectLayout(int dpi, int destinationWidth) {
    HWND main = q->hwnd();
    RECT client;
    ::GetClientRect(main, &client);
    EXPECT_EQ(client.right, scaleToDpi(kClientWidth, dpi)) << "client width at " << dpi;
    EXPECT_EQ(client.bottom, scaleToDpi(kClientHeight, dpi)) << "client height at " << dpi;
    const std::vector<HWND> children = childWindows(main);
    ASSERT_EQ(children.size(), std::size(kLayout));
    for (int row = 0; row < static_cast<int>(children.size()); ++row) {
      const Place& p = kLayout[row];
      HWND h = children[row];
      ASSERT_EQ(_wcsicmp(classNameOf(h).c_str(), p.cls), 0) << p.name;
      const HWND parent = p.parent < 0 ? main : children[p.parent];
      EXPECT_EQ(::GetParent(h), parent) << p.name;
      const RECT want = expectedPlace(row, dpi, destinationWidth), got = placeInClient(main, h);
      EXPECT_TRUE(::EqualRect(&want, &got))
          << p.name << " at " << dpi << " dpi: expected " << text(want) << ", found " << text(got);
    }
  }

  std::unique_ptr<Quorvel> q;
};

TEST_F(MainWindowDpi, EveryControlAtItsScaledPlaceAndTextInFontsOfTheNewSize) {
  HWND main = q->hwnd();
  std::vector<HWND> children = childWindows(main);
  ASSERT_EQ(children.size(), std::size(kLayout));
  HWND destinations = children[kDestinationRow];
  // JPG narrows the destination picker at 96 dpi; the width is set by code and must scale too.
  ASSERT_TRUE(pickItem(destinations, 1));
  expectLayout(96, 82);
  // The text height of two labels at 96 dpi, once both show their text.
  const HWND labels[] = {children[kAreaLabelRow], children[kCreditRow]};
  int ink96[2] = {};
  ASSERT_TRUE(waitFor([&] {
    for (int i = 0; i < 2; ++i) ink96[i] = inkHeight(labels[i]);
    return ink96[0] > 0 && ink96[1] > 0;
  })) << "the labels show text";

  struct Step {
    int dpi;
    int pick;  // destination picked at this dpi, -1 none
    int destinationWidth;
  } steps[] = {
      {144, -1, 82},   // 123 pixels
      {192, -1, 82},   // 164
      {192, 0, 145},   // PNG at 192: 290
      {144, -1, 145},  // 217.5: 218
      {144, 1, 82},    // JPG picked at 144: 123
      {96, -1, 82},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << s.dpi << " dpi, pick " << s.pick);
    ASSERT_TRUE(sendDpiChanged(q->process().handle.get(), main, s.dpi));
    if (s.pick >= 0) {
      ASSERT_TRUE(pickItem(destinations, s.pick));
    }
    expectLayout(s.dpi, s.destinationWidth);
    // Text grows with the dpi: each label's ink height scales with it (within a pixel or two of
    // glyph rounding at each size).
    for (int i = 0; i < 2; ++i) {
      const int want = ink96[i] * s.dpi / 96;
      EXPECT_TRUE(waitFor([&] { return std::abs(inkHeight(labels[i]) - want) <= 1 + want / 10; }, 5s))
          << kLayout[i == 0 ? kAreaLabelRow : kCreditRow].name << ": text height " << inkHeight(labels[i])
          << ", expected about " << want;
    }
  }
}

}  // namespace
}  // namespace qvtest
