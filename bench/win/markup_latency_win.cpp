// qv_markup_latency [MOVES]
// How long the mark-up editor takes to show a mouse move while a rectangle is drawn: from SendInput
// of the move to the moment the screen shows the rectangle's new far corner in red. Starts
// quorvel.exe (from its own folder) with the editor on, captures the screen over a known pattern,
// drags a rectangle outwards by a few pixels a move over the picture, and prints the median, the
// quartiles and the extremes in milliseconds. scripts/measure-markup runs it on a private screen of
// a given size.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cwchar>
#include <vector>

#include "harness_win.h"
#include "pointer_latency_win.h"

using namespace qvtest;

namespace {

int fail(const char* what) {
  std::fprintf(stderr, "qv_markup_latency: %s\n", what);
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
  setSetting(L"area", 0);  // full screen
  setSetting(L"saveto", 0);
  setSetting(L"path", folder.path());
  setSetting(L"markup", 1);
  setSetting(L"markup_tool", 1);  // rectangle
  setSetting(L"markup_colour", 0);

  const int width = ::GetSystemMetrics(SM_CXSCREEN), height = ::GetSystemMetrics(SM_CYSCREEN);
  PatternWindow pattern(RECT{0, 0, width, height});
  Quorvel q;
  ::SetWindowPos(pattern.hwnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
  if (!pattern.waitShown()) return fail("the pattern did not show");
  mouseMoveTo(width / 2, height / 2);

  AsyncSend trigger(q.hwnd(), WM_COPYDATA, 0, L"{\"command\":\"capture\"}");
  HWND view = nullptr;
  if (!waitFor([&] {
        HWND editor = visibleWindowOfClass(q.pid(), L"TFrmMarkup");
        view = editor ? ::FindWindowExW(editor, nullptr, L"TMarkupView", nullptr) : nullptr;
        return view && ::GetForegroundWindow() == editor;
      }))
    return fail("the editor did not open");
  RECT shown{};
  ::GetClientRect(view, &shown);
  POINT origin{0, 0};
  ::ClientToScreen(view, &origin);
  const quorvel::WindowDc screen(nullptr);

  // A rectangle from an eighth of the view, grown by (3, 2) pixels a move from a third of it.
  const POINT press{origin.x + shown.right / 8, origin.y + shown.bottom / 8};
  POINT at{origin.x + shown.right / 3, origin.y + shown.bottom / 3};
  mouseMoveTo(press.x, press.y);
  mouseButton(0, true);
  std::vector<double> times;
  int resent = 0;
  constexpr uint32_t kRed = 0xFF0000;
  for (int i = 0; i <= moves; ++i) {
    at.x += 3, at.y += 2;
    if (at.x >= origin.x + shown.right || at.y >= origin.y + shown.bottom) break;
    bool neverShown = false;
    const std::optional<double> ms =
        qvbench::timeMove(screen.get(), at, {at.x - 1, at.y - 1}, kRed, resent, neverShown);
    if (neverShown) {
      mouseButton(0, false);
      return fail("a move never showed");
    }
    if (ms && i > 0) times.push_back(*ms);
  }
  mouseButton(0, false);
  pressKey(VK_ESCAPE);
  waitFor([&] { return !visibleWindowOfClass(q.pid(), L"TFrmMarkup"); }, std::chrono::seconds(2));
  // Escape with a mark asks first.
  if (HWND box = findMessageBox(q.pid())) pressButton(box, IDYES);
  waitFor([&] { return trigger.done(); });
  if (times.empty()) return fail("no move was measured");

  qvbench::printMoveTimes(width, height, times, resent);
  return 0;
}
