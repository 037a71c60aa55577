// qv_drag_latency [MOVES]
// How long the drag overlay takes to show a mouse move: from SendInput of the move to the moment
// the screen shows the new selection's far corner at full brightness. Starts quorvel.exe (from
// its own folder) in drag mode over a known pattern, drags a large selection outwards by a few
// pixels a move, and prints the median, the quartiles and the extremes in milliseconds.
// scripts/measure-drag runs it on a private screen of a given size.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cwchar>
#include <vector>

#include "capture/dim.h"
#include "harness_win.h"
#include "pointer_latency_win.h"

using namespace qvtest;

namespace {

uint32_t dimmedColor(uint32_t c) {
  using quorvel::dim::dimmed;
  return uint32_t(dimmed(uint8_t(c >> 16))) << 16 | uint32_t(dimmed(uint8_t(c >> 8))) << 8 |
         dimmed(uint8_t(c));
}

int fail(const char* what) {
  std::fprintf(stderr, "qv_drag_latency: %s\n", what);
  return 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const int moves = argc > 1 ? std::max(1, _wtoi(argv[1])) : 100;
  TempFolder folder;
  clearSettings();
  setSetting(L"language", std::wstring(L"en"));
  setSetting(L"mouse", 0);
  setSetting(L"sound", 1);
  setSetting(L"area", 2);  // drag
  setSetting(L"saveto", 0);
  setSetting(L"path", folder.path());

  const int left = ::GetSystemMetrics(SM_XVIRTUALSCREEN), top = ::GetSystemMetrics(SM_YVIRTUALSCREEN);
  const int width = ::GetSystemMetrics(SM_CXVIRTUALSCREEN), height = ::GetSystemMetrics(SM_CYVIRTUALSCREEN);
  const RECT screenRect{left, top, left + width, top + height};
  PatternWindow pattern(screenRect);
  Quorvel q;
  ::SetWindowPos(pattern.hwnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
  if (!pattern.waitShown()) return fail("the pattern did not show");

  AsyncSend trigger(q.hwnd(), WM_COPYDATA, 0, L"{\"command\":\"capture\"}");
  const quorvel::WindowDc screen(nullptr);
  const int probeX = left + width / 2, probeY = top + height / 2;
  if (!waitFor([&] {
        HWND overlay = windowOfClass(q.pid(), L"TFrmDrag");
        return overlay && ::IsWindowVisible(overlay) &&
               qvbench::screenPixel(screen.get(), probeX, probeY) ==
                   dimmedColor(PatternWindow::colorAt(probeX, probeY));
      }))
    return fail("the overlay did not open");

  // A selection of about half the screen, grown by (3, 2) pixels a move. A corner whose colour
  // does not change when dimmed (black) cannot be seen: such a move goes one pixel further.
  const POINT press{left + width / 8, top + height / 8};
  POINT at{left + width / 2, top + height / 2};
  mouseMoveTo(press.x, press.y);
  mouseButton(0, true);
  std::vector<double> times;
  int resent = 0;
  for (int i = 0; i <= moves; ++i) {
    at.x += 3, at.y += 2;
    while (PatternWindow::colorAt(at.x - 1, at.y - 1) ==
           dimmedColor(PatternWindow::colorAt(at.x - 1, at.y - 1)))
      ++at.x;
    if (at.x >= left + width || at.y >= top + height) break;
    const uint32_t bright = PatternWindow::colorAt(at.x - 1, at.y - 1);
    bool neverShown = false;
    const std::optional<double> ms =
        qvbench::timeMove(screen.get(), at, {at.x - 1, at.y - 1}, bright, resent, neverShown);
    if (neverShown) {
      mouseButton(0, false);
      return fail("a move never showed");
    }
    // The first move spans the whole selection at once; the rest are the steps measured.
    if (ms && i > 0) times.push_back(*ms);
  }
  pressKey(VK_ESCAPE);
  mouseButton(0, false);
  waitFor([&] { return trigger.done(); });
  if (times.empty()) return fail("no move was measured");

  qvbench::printMoveTimes(width, height, times, resent);
  return 0;
}
