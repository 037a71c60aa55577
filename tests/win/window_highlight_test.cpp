// The window-control mode: the ring of dashes just outside the window under the pointer, which
// follows the pointer, never shows in a capture of its target, and goes with the mode.
#include <gtest/gtest.h>

#include <string>

#include "harness_win.h"
#include "two_monitors_win.h"
#include "support/gdi_owners_win.h"

namespace qvtest {
namespace {

constexpr int kWindowControl = 4;

// A plain topmost window with two child controls side by side, at known places.
class TargetWindow {
 public:
  explicit TargetWindow(const RECT& r) {
    hwnd_ = ::CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, L"STATIC", L"", WS_POPUP | WS_VISIBLE, r.left,
                              r.top, r.right - r.left, r.bottom - r.top, nullptr, nullptr, nullptr, nullptr);
    const int w = r.right - r.left, h = r.bottom - r.top;
    left_ = ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_BLACKRECT, 10, 10, w / 2 - 20,
                              h - 20, hwnd_, nullptr, nullptr, nullptr);
    right_ = ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_GRAYRECT, w / 2 + 10, 10,
                               w / 2 - 20, h - 20, hwnd_, nullptr, nullptr, nullptr);
  }
  ~TargetWindow() { ::DestroyWindow(hwnd_); }
  HWND hwnd() const { return hwnd_; }
  HWND left() const { return left_; }
  HWND right() const { return right_; }

 private:
  HWND hwnd_, left_, right_;
};

RECT windowRect(HWND h) {
  RECT r{};
  ::GetWindowRect(h, &r);
  return r;
}

bool ringAround(HWND ring, HWND target) {
  const RECT r = windowRect(ring), t = windowRect(target);
  return ::IsWindowVisible(ring) && r.left == t.left - 1 && r.top == t.top - 1 && r.right == t.right + 1 &&
         r.bottom == t.bottom + 1;
}

// Colours along the ring's top edge as black/white letters, from the screen.
std::string topEdge(const RECT& ring) {
  const Image row = grabScreen(RECT{ring.left, ring.top, ring.right, ring.top + 1});
  std::string s;
  for (int x = 0; x < row.width; ++x) {
    const uint32_t c = row.pixel(x, 0);
    s += c == 0 ? 'b' : c == 0xFFFFFF ? 'W' : '?';
  }
  return s;
}

// Whether `s` is a stretch of the endless "bbbbbWWW" cycle.
bool followsTheDashCycle(const std::string& s) {
  const std::string cycle = "bbbbbWWW";
  for (int phase = 0; phase < 8; ++phase) {
    bool ok = true;
    for (std::size_t i = 0; ok && i < s.size(); ++i) ok = s[i] == cycle[(phase + i) % 8];
    if (ok) return true;
  }
  return false;
}

class WindowHighlight : public ::testing::Test {
 protected:
  void SetUp() override {
    clearSettings();
    setSetting(L"mouse", 0);
    setSetting(L"path", folder.path());
  }
  void TearDown() override { endAllInstances(); }
  TempFolder folder;
};

TEST_F(WindowHighlight, RingFollowsThePointerWithCrawlingDashesAndGoesWithTheMode) {
  Quorvel q;
  const auto combos = pickers(q.hwnd());
  ASSERT_TRUE(pickItem(combos[0], kWindowControl));
  HWND ring = nullptr;
  ASSERT_TRUE(waitFor([&] { return (ring = windowOfClass(q.pid(), L"TFrmLine")) != nullptr; }));
  EXPECT_TRUE(::GetWindowLongW(ring, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) << "no taskbar entry";
  EXPECT_EQ(::GetWindow(ring, GW_OWNER), nullptr);
  EXPECT_TRUE(::GetWindowLongW(ring, GWL_EXSTYLE) & WS_EX_TOPMOST);

  TargetWindow target(RECT{300, 200, 700, 400});
  mouseMoveTo(400, 300);  // on the left control
  EXPECT_TRUE(waitFor([&] { return ringAround(ring, target.left()); }, 2s)) << "1 pixel outside the control";
  mouseMoveTo(600, 300);  // on to the right one
  EXPECT_TRUE(waitFor([&] { return ringAround(ring, target.right()); }, 2s)) << "follows to the next control";
  mouseMoveTo(500, 205);  // the window itself, between the controls
  EXPECT_TRUE(waitFor([&] { return ringAround(ring, target.hwnd()); }, 2s));

  // Cut down to its outermost pixels: inside the ring, the screen shows the target. (The region
  // follows the size a moment after the size itself.)
  auto ringShaped = [&] {
    quorvel::UniqueRegion region(::CreateRectRgn(0, 0, 0, 0));
    const RECT rr = windowRect(ring);
    const int w = rr.right - rr.left, h = rr.bottom - rr.top;
    return ::GetWindowRgn(ring, region.get()) != ERROR && ::PtInRegion(region.get(), 0, 0) &&
           ::PtInRegion(region.get(), w - 1, h - 1) && ::PtInRegion(region.get(), w / 2, h - 1) &&
           !::PtInRegion(region.get(), 1, 1) && !::PtInRegion(region.get(), w / 2, h / 2) &&
           !::PtInRegion(region.get(), w, h);
  };
  EXPECT_TRUE(waitFor(ringShaped, 2s));

  // The dashes: 5 black, 3 white, crawling from one redraw to the next.
  std::string first, later;
  ASSERT_TRUE(waitFor([&] { return followsTheDashCycle(first = topEdge(windowRect(ring))); }, 3s)) << first;
  ASSERT_TRUE(waitFor(
      [&] {
        later = topEdge(windowRect(ring));
        return later != first && followsTheDashCycle(later);
      },
      3s))
      << first << " then " << later;

  // A capture of the target holds none of the ring.
  ASSERT_EQ(sendCopyData(q.hwnd(), L"{\"command\":\"capture\"}"), 1);
  ASSERT_EQ(folder.files(), std::vector<std::wstring>{L"Q-001.png"});
  Image png;
  ASSERT_TRUE(decodeImage(folder.path() + L"\\Q-001.png", png));
  const Image screen = grabScreen(windowRect(target.hwnd()));
  ASSERT_EQ(png.width, screen.width);
  ASSERT_EQ(png.height, screen.height);
  int mismatches = 0;
  for (int y = 0; y < png.height; ++y)
    for (int x = 0; x < png.width; ++x) mismatches += png.pixel(x, y) != screen.pixel(x, y);
  EXPECT_EQ(mismatches, 0) << "exactly the target's pixels";

  ASSERT_TRUE(pickItem(combos[0], 0));
  EXPECT_TRUE(waitFor([&] { return windowOfClass(q.pid(), L"TFrmLine") == nullptr; }, 2s))
      << "gone with the mode";
  // Chosen again, after another mode: exactly one ring.
  ASSERT_TRUE(pickItem(combos[0], kWindowControl));
  ASSERT_TRUE(pickItem(combos[0], 3));
  ASSERT_TRUE(pickItem(combos[0], kWindowControl));
  ASSERT_TRUE(waitFor([&] { return windowOfClass(q.pid(), L"TFrmLine") != nullptr; }));
  int rings = 0;
  for (HWND h = ::FindWindowW(L"TFrmLine", nullptr); h; h = ::FindWindowExW(nullptr, h, L"TFrmLine", nullptr))
    rings += ::IsWindowVisible(h) ? 1 : 0;
  EXPECT_EQ(rings, 1);
}

// Two monitors, the other one left of and above the primary: the ring follows the pointer onto
// the secondary, around windows at negative coordinates, and back.
using TwoMonitorsWindowHighlight = OnTwoMonitors<WindowHighlight>;

TEST_F(TwoMonitorsWindowHighlight, TheRingFollowsTheWindowsOnTheSecondaryAndBack) {
  const RECT& s = layout.secondary;
  ASSERT_TRUE(s.left < 0 || s.top < 0) << "the other monitor lies left of or above the primary";
  Quorvel q;
  ASSERT_TRUE(pickItem(pickers(q.hwnd())[0], kWindowControl));
  HWND ring = nullptr;
  ASSERT_TRUE(waitFor([&] { return (ring = windowOfClass(q.pid(), L"TFrmLine")) != nullptr; }));

  // One window wholly on the secondary, one across the border of the two monitors.
  TargetWindow onSecondary(RECT{s.left + 60, s.top + 40, s.left + 460, s.top + 240});
  const RECT acrossRect = s.left < 0 ? RECT{-200, 300, 200, 500} : RECT{300, -100, 700, 100};
  TargetWindow across(acrossRect);
  const auto centre = [](HWND h) {
    const RECT r = windowRect(h);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  };
  struct Row {
    const char* what;
    POINT pointer;
    HWND target;
  } rows[] = {
      {"the left control on the secondary", centre(onSecondary.left()), onSecondary.left()},
      {"the right control on the secondary", centre(onSecondary.right()), onSecondary.right()},
      {"the window itself, between its controls", {s.left + 260, s.top + 140}, onSecondary.hwnd()},
      {"the control of the other window on the secondary's side", centre(across.left()), across.left()},
      {"its control on the primary's side", centre(across.right()), across.right()},
      {"back to the secondary", centre(onSecondary.right()), onSecondary.right()},
      // Last the window itself, whose ring lies outside every window of the test.
      {"the window itself again", {s.left + 260, s.top + 140}, onSecondary.hwnd()},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.what) + " at (" + std::to_string(row.pointer.x) + ", " +
                 std::to_string(row.pointer.y) + ")");
    mouseMoveTo(row.pointer.x, row.pointer.y);
    EXPECT_TRUE(waitFor([&] { return ringAround(ring, row.target); }, 2s))
        << "1 pixel outside " << windowRect(row.target).left << "," << windowRect(row.target).top
        << "; the ring is at " << windowRect(ring).left << "," << windowRect(ring).top;
  }

  // The dashes are drawn there too, and a capture of the window under the pointer holds none of them.
  std::string edge;
  EXPECT_TRUE(waitFor([&] { return followsTheDashCycle(edge = topEdge(windowRect(ring))); }, 3s)) << edge;
  ASSERT_EQ(sendCopyData(q.hwnd(), L"{\"command\":\"capture\"}"), 1);
  ASSERT_EQ(folder.files(), std::vector<std::wstring>{L"Q-001.png"});
  Image png;
  ASSERT_TRUE(decodeImage(folder.path() + L"\\Q-001.png", png));
  const Image screen = grabScreen(windowRect(onSecondary.hwnd()));
  ASSERT_EQ(png.width, screen.width);
  ASSERT_EQ(png.height, screen.height);
  int mismatches = 0;
  for (int y = 0; y < png.height; ++y)
    for (int x = 0; x < png.width; ++x) mismatches += png.pixel(x, y) != screen.pixel(x, y);
  EXPECT_EQ(mismatches, 0) << "exactly the window's pixels";
}

}  // namespace
}  // namespace qvtest
