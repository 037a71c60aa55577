// qv_show_image IMAGE
// Shows an image file 1:1 in a topmost window without a frame that covers the primary screen, so
// that screen-capture tools can be timed on the same real picture. Prints "shown" once the screen
// shows the image's pixels, and stays until it is closed or ended. scripts/measure-latency runs it.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <thread>

#include "harness_win.h"

using namespace qvtest;

namespace {

Image picture;

LRESULT CALLBACK wndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    const HDC dc = ::BeginPaint(hwnd, &ps);
    BITMAPINFO bi{};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), picture.width, -picture.height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    ::SetDIBitsToDevice(dc, 0, 0, picture.width, picture.height, 0, 0, 0, picture.height, picture.bgra.data(),
                        &bi, DIB_RGB_COLORS);
    ::EndPaint(hwnd, &ps);
    return 0;
  }
  if (msg == WM_DESTROY) ::PostQuitMessage(0);
  return ::DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2 || !decodeImage(argv[1], picture)) {
    std::fprintf(stderr, "qv_show_image: cannot read the image\n");
    return 1;
  }
  WNDCLASSW wc{};
  wc.lpfnWndProc = wndProc;
  wc.hInstance = ::GetModuleHandleW(nullptr);
  wc.lpszClassName = L"QvShowImage";
  ::RegisterClassW(&wc);
  const int w = ::GetSystemMetrics(SM_CXSCREEN), h = ::GetSystemMetrics(SM_CYSCREEN);
  const HWND hwnd =
      ::CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, wc.lpszClassName, L"", WS_POPUP | WS_VISIBLE, 0, 0,
                        w, h, nullptr, nullptr, wc.hInstance, nullptr);
  ::UpdateWindow(hwnd);
  std::thread([&] {
    const RECT r{0, 0, std::min(w, picture.width), std::min(h, picture.height)};
    const bool shown = waitFor(
        [&] {
          const Image screen = grabScreen(r);
          for (int y = 0; y < screen.height; y += 37)
            for (int x = 0; x < screen.width; x += 41)
              if (screen.pixel(x, y) != picture.pixel(x, y)) return false;
          return true;
        },
        std::chrono::seconds(30));
    std::printf(shown ? "shown\n" : "not shown\n");
    std::fflush(stdout);
  }).detach();
  MSG msg;
  while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
  return 0;
}
