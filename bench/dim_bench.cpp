// The drag overlay's dimmed picture against a plain memcpy of the same frame, in the same run.
//
// The overlay shows the frozen screen dimmed outside the selection. Dimming the whole frame (at
// opening, and what a full rebuild costs) reads and writes as many bytes as a memcpy of it, so
// the memcpy is the bound it is held to; both write into memory touched before. The rows:
//   dim vs memcpy         the whole frame dimmed as the overlay does it, on one thread
//   dim on N threads vs memcpy  the same shared out to every core in bands, which the overlay does
//                         not do: a second core gains nothing against the memory's speed, and one
//                         that another program keeps busy holds the picture up for its time slice
//   drag step vs full     one mouse move of a few pixels while dragging a large selection: only
//                         the strips where the old and new selections differ are rebuilt; the
//                         reference is rebuilding the whole frame for that move
// Only frames of 3840 x 2160 are measured (the 4K screenshot of the default set).
#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench.h"
#include "capture/dim.h"
#include "capture/drag_selection.h"
#include "support/parallel_for.h"

namespace quorvel::bench {
namespace {

template <class F>
double timeMs(F&& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

volatile uint8_t sink;

std::vector<BenchRow> dimBench(const BenchImage& image) {
  if (image.width != 3840 || image.height != 2160) return {};
  const ImageView frozen = image.view();
  const std::size_t bytes = image.bgra.size();
  std::vector<uint8_t> display(bytes, 1), copy(bytes, 1);
  const WritableImageView out{display.data(), image.width, image.height, image.width * 4};
  const PixelRect all = frozen.bounds();

  auto dimAll = [&] { dim::render(frozen, out, {}, all); };
  const int cores = int(std::max(1u, std::thread::hardware_concurrency())), bands = 8 * cores;
  auto dimShared = [&] {
    parallelFor(cores, bands, [&](int, int band) {
      dim::render(frozen, out, {},
                  {0, image.height * band / bands, image.width, image.height * (band + 1) / bands});
    });
  };
  auto copyAll = [&] { std::memcpy(copy.data(), frozen.bgra, bytes); };
  std::vector<double> dimMs, sharedMs, copyMs;
  dimAll(), dimShared(), copyAll();
  for (int i = 0; i < 21; ++i) {  // in turn, so that a change in the machine's load falls on all
    dimMs.push_back(timeMs(dimAll));
    sharedMs.push_back(timeMs(dimShared));
    copyMs.push_back(timeMs(copyAll));
  }
  sink = display[bytes / 2] ^ copy[bytes / 3];

  // A drag from (400, 300) towards the bottom right, 3 pixels right and 2 down a move, from a
  // 1600 x 900 selection on: each move rebuilds a strip down the right edge and one along the
  // bottom. The reference rebuilds the whole frame with the new selection.
  const PixelPoint press{400, 300};
  PixelPoint at{2000, 1200};
  PixelRect selection = spannedRect(press, at, all);
  dim::render(frozen, out, selection, all);
  std::vector<double> stepMs, fullMs;
  for (int i = 0; i < 200; ++i) {
    at = {at.x + 3, at.y + 2};
    const PixelRect next = spannedRect(press, at, all);
    stepMs.push_back(timeMs([&] { moveSelection(frozen, out, selection, next); }));
    selection = next;
    if (i % 10 == 0) fullMs.push_back(timeMs([&] { dim::render(frozen, out, selection, all); }));
  }

  BenchRow dimRow{"dim vs memcpy", image.name, median(dimMs), median(copyMs)};
  BenchRow sharedRow{"dim on " + std::to_string(cores) + " threads vs memcpy", image.name, median(sharedMs),
                     median(copyMs)};
  BenchRow stepRow{"drag step (3, 2) vs full rebuild", image.name, median(stepMs), median(fullMs)};
  return {dimRow, sharedRow, stepRow};
}

}  // namespace

QV_BENCH(dim, dimBench);

}  // namespace quorvel::bench
