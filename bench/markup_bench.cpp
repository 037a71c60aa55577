// The mark-up editor's rendering while a mark is drawn on a 4K capture: each pointer move renders
// only the rectangle that changed, against rendering the whole picture for that move, in the same
// run. The document already holds a dozen marks (boxes, a pixelated region, lines, steps) spread
// over the picture. The rows:
//   arrow drag: changed part vs full   an arrow dragged out from (1200, 700), 6 right and 4 down a move
//   pen stroke: changed part vs full   a free-hand stroke drawn on, 5 pixels a move
// Each row's first figure is a move with its partial render, the second a full render. Only frames
// of 3840 x 2160 are measured (the 4K screenshot of the default set).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "markup/document.h"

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

void addMark(markup::Document& doc, markup::Tool tool, markup::Point from, markup::Point to) {
  doc.startTool(tool, from, {});
  doc.release(to, false);
}

std::vector<BenchRow> markupBench(const BenchImage& image) {
  if (image.width != 3840 || image.height != 2160) return {};
  using markup::Tool;
  markup::Document doc(image.view());
  addMark(doc, Tool::kPixelate, {200, 200}, {900, 500});
  addMark(doc, Tool::kRectangle, {100, 100}, {1800, 1000});
  addMark(doc, Tool::kHighlighter, {2000, 300}, {3500, 380});
  addMark(doc, Tool::kEllipse, {2200, 1200}, {3600, 2000});
  for (int i = 0; i < 4; ++i) addMark(doc, Tool::kLine, {300 + 400 * i, 1500}, {700 + 400 * i, 1900});
  for (int i = 0; i < 4; ++i) addMark(doc, Tool::kStep, {2400 + 200 * i, 600}, {2400 + 200 * i, 600});

  std::vector<uint8_t> screen(image.bgra.size());
  const WritableImageView view{screen.data(), image.width, image.height, image.width * 4};
  doc.render(view);
  doc.takeChanged();

  auto drag = [&](Tool tool, auto&& pointAt) {
    std::vector<double> partMs, fullMs;
    doc.startTool(tool, pointAt(0), {});
    for (int i = 1; i <= 120; ++i) {
      partMs.push_back(timeMs([&] {
        doc.movePointer(pointAt(i), false);
        doc.render(view, doc.takeChanged());
      }));
      if (i % 10 == 0) fullMs.push_back(timeMs([&] { doc.render(view); }));
    }
    doc.release(pointAt(120), false);
    doc.takeChanged();
    sink = screen[screen.size() / 2];
    return std::pair{median(partMs), median(fullMs)};
  };
  const auto arrow = drag(Tool::kArrow, [](int i) { return markup::Point{1200 + 6 * i, 700 + 4 * i}; });
  const auto pen = drag(Tool::kPen, [](int i) {
    const double a = i * 0.05;
    return markup::Point{int(1900 + 5 * i), int(1100 + 300 * std::sin(a))};
  });
  return {BenchRow{"arrow drag: changed part vs full", image.name, arrow.first, arrow.second},
          BenchRow{"pen stroke: changed part vs full", image.name, pen.first, pen.second}};
}

}  // namespace

QV_BENCH(markup, markupBench);

}  // namespace quorvel::bench
