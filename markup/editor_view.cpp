#include "markup/editor_view.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>

#include "markup/editor.h"

namespace quorvel::markup {

namespace {

int scaled(int n, int zoom) {
  return int(int64_t(n) * zoom / 100);
}

}  // namespace

int ViewMap::contentWidth() const {
  return scaled(pictureWidth, zoom);
}

int ViewMap::contentHeight() const {
  return scaled(pictureHeight, zoom);
}

Point ViewMap::toPicture(int viewX, int viewY) const {
  return limited({int(std::floor((double(viewX) + scrollX) * 100.0 / zoom)),
                  int(std::floor((double(viewY) + scrollY) * 100.0 / zoom))});
}

PixelRect ViewMap::toView(const PixelRect& picture) const {
  if (picture.empty()) return {};
  return {int(std::floor(double(picture.left) * zoom / 100)) - scrollX,
          int(std::floor(double(picture.top) * zoom / 100)) - scrollY,
          int(std::ceil(double(picture.right) * zoom / 100)) - scrollX,
          int(std::ceil(double(picture.bottom) * zoom / 100)) - scrollY};
}

void ViewMap::clampScroll() {
  scrollX = std::clamp(scrollX, 0, std::max(0, contentWidth() - viewWidth));
  scrollY = std::clamp(scrollY, 0, std::max(0, contentHeight() - viewHeight));
}

bool ViewMap::zoomBy(int steps, int viewX, int viewY) {
  const int* at = std::find(std::begin(kZoomSteps), std::end(kZoomSteps), zoom);
  const int now = at == std::end(kZoomSteps) ? 2 : int(at - std::begin(kZoomSteps));
  const int next = std::clamp(now + steps, 0, int(std::size(kZoomSteps)) - 1);
  if (kZoomSteps[next] == zoom) return false;
  const double px = (double(viewX) + scrollX) / zoom, py = (double(viewY) + scrollY) / zoom;
  zoom = kZoomSteps[next];
  scrollX = int(std::lround(px * zoom - viewX));
  scrollY = int(std::lround(py * zoom - viewY));
  clampScroll();
  return true;
}

std::vector<ToolbarButton> toolbarLayout(int size, int gap, int textWidth) {
  std::vector<ToolbarButton> buttons;
  int x = gap;
  auto add = [&](ToolbarButton::Kind kind, int index, int width) {
    buttons.push_back({kind, index, {x, gap, x + width, gap + size}});
    x += width + gap;
  };
  auto group = [&] { x += 2 * gap; };
  for (int i = 0; i < kToolCount; ++i) add(ToolbarButton::tool, i, size);
  group();
  for (int i = 0; i < int(std::size(kPalette)); ++i) add(ToolbarButton::colour, i, size);
  group();
  for (int i = 0; i < int(std::size(kWidths)); ++i) add(ToolbarButton::width, i, size);
  group();
  add(ToolbarButton::undo, 0, size);
  add(ToolbarButton::redo, 0, size);
  group();
  add(ToolbarButton::deliver, 0, textWidth);
  add(ToolbarButton::cancel, 0, textWidth);
  return buttons;
}

const ToolbarButton* buttonAt(const std::vector<ToolbarButton>& buttons, int x, int y) {
  for (const ToolbarButton& b : buttons)
    if (b.rect.contains(x, y)) return &b;
  return nullptr;
}

}  // namespace quorvel::markup
