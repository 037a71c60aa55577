// qv_clipboard_steps [COUNT]
// The steps of a capture to the clipboard, each timed on its own over COUNT turns (default 15) on
// what the primary monitor shows: the screen copy, the 24-bit device-independent bitmap, the PNG,
// the clipboard calls that place both ready-made, and the whole put as the program does it now
// (formats announced, made on request). Prints the medians in milliseconds.
// scripts/measure-destinations runs it while its screenshot is shown.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "capture/capture_win.h"
#include "output/clipboard_image.h"
#include "encoders/png_writer.h"
#include "output/save_win.h"
#include "support/global_memory_win.h"
#include "ui/application_win.h"
#include "ui/bitmap_win.h"

using namespace quorvel;

namespace {

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

double timeMs(const std::function<void()>& step) {
  const auto start = std::chrono::steady_clock::now();
  step();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

UniqueGlobal globalCopy(const void* data, std::size_t size) {
  UniqueGlobal memory(::GlobalAlloc(GMEM_MOVEABLE, size));
  const GlobalLockScope lock(memory.get());
  if (lock) std::memcpy(lock.get(), data, size);
  return memory;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const int count = argc > 1 ? std::max(1, _wtoi(argv[1])) : 15;
  ui::Application& app = ui::Application::instance();
  app.initialize(::GetModuleHandleW(nullptr));
  const RECT screen{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
  const UINT pngFormat = ::RegisterClipboardFormatW(L"PNG");
  TCapture grabber;
  grabber.SetShowCursor(false);
  ui::Bitmap bitmap;
  std::vector<double> copy, dib, png, calls, put;
  for (int i = 0; i < count; ++i) {
    copy.push_back(timeMs([&] { grabber.Capture(bitmap, screen); }));
    const ImageView image = bitmap.view();
    UniqueGlobal dibMemory, pngMemory;
    dib.push_back(timeMs([&] {
      dibMemory.reset(::GlobalAlloc(GMEM_MOVEABLE, dib24Size(image.width, image.height)));
      const GlobalLockScope lock(dibMemory.get());
      writeDib24(image, lock.as<uint8_t>());
    }));
    png.push_back(timeMs([&] {
      const std::vector<uint8_t> bytes = encodePng(image);
      pngMemory = globalCopy(bytes.data(), bytes.size());
    }));
    calls.push_back(timeMs([&] {
      if (!::OpenClipboard(app.handle())) return;
      ::EmptyClipboard();
      if (::SetClipboardData(CF_DIB, dibMemory.get())) dibMemory.release();
      if (::SetClipboardData(pngFormat, pngMemory.get())) pngMemory.release();
      ::CloseClipboard();
    }));
    put.push_back(timeMs([&] { PutBitmapOnClipboard(bitmap); }));
  }
  HandOverClipboard();
  std::printf("screen %ldx%ld, %d turns, medians in ms\n", screen.right, screen.bottom, count);
  std::printf("| step | median ms |\n|---|--:|\n");
  std::printf("| screen copy (BitBlt into the DIB section) | %.1f |\n", median(copy));
  std::printf("| 24-bit device-independent bitmap | %.1f |\n", median(dib));
  std::printf("| PNG | %.1f |\n", median(png));
  std::printf("| clipboard calls, both formats ready-made | %.1f |\n", median(calls));
  std::printf("| put as the program does it (formats promised) | %.1f |\n", median(put));
  app.finalize();
  return 0;
}
