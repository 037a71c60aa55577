/*
 * Maps picture points to view pixels for a zoom in percent and a scroll offset in view pixels, and
 * lays out, names and orders the toolbar's buttons. ViewMap rounds outward going to the view and
 * floors going back, so the view rectangle of a picture area covers every pixel that shows part of
 * it. toolbarLayout places the groups in the order that neighbourInGroup expects, because
 * neighbourInGroup finds a group's ends by scanning for adjacent buttons of the same group.
 * groupOf folds redo into undo and cancel into deliver, so the arrow keys move within each pair.
 */
#include "markup/editor_view.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <string>

#include "markup/editor.h"
#include "support/translate.h"

namespace quorvel::markup {

namespace {

// The groups that the arrow keys move within: the tools, the colours, the widths, undo and redo,
// deliver and cancel.
int groupOf(ToolbarButton::Kind kind) {
  // Each pair is named by its first member, so both buttons of a pair compare equal.
  switch (kind) {
    case ToolbarButton::redo:
      return ToolbarButton::undo;
    case ToolbarButton::cancel:
      return ToolbarButton::deliver;
    default:
      return kind;
  }
}

// Widened to 64 bits so that a large side times the zoom cannot overflow int; the result
// truncates, so 3001 at 25 gives 750.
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

// Floor rather than truncation, so view pixels left of or above the picture map to negative
// points; at zoom 200 with no scroll, view x 5 gives floor(2.5) = 2, and view x -1 gives -1.
Point ViewMap::toPicture(int viewX, int viewY) const {
  return limited({int(std::floor((double(viewX) + scrollX) * 100.0 / zoom)),
                  int(std::floor((double(viewY) + scrollY) * 100.0 / zoom))});
}

// Left and top are floored and right and bottom ceiled; at zoom 50, picture {1, 1, 3, 3} gives {0,
// 0, 2, 2} before the scroll is taken away.
PixelRect ViewMap::toView(const PixelRect& picture) const {
  if (picture.empty()) return {};
  return {int(std::floor(double(picture.left) * zoom / 100)) - scrollX,
          int(std::floor(double(picture.top) * zoom / 100)) - scrollY,
          int(std::ceil(double(picture.right) * zoom / 100)) - scrollX,
          int(std::ceil(double(picture.bottom) * zoom / 100)) - scrollY};
}

// The max with 0 keeps the upper bound at or above 0: with content 800 wide in a view 1000 wide,
// scrollX is clamped to [0, 0].
void ViewMap::clampScroll() {
  scrollX = std::clamp(scrollX, 0, std::max(0, contentWidth() - viewWidth));
  scrollY = std::clamp(scrollY, 0, std::max(0, contentHeight() - viewHeight));
}

// A zoom not among the steps counts as index 2, which is 100. px and py are the point under the
// view pixel divided by the old zoom; the new scroll puts it back under the same pixel. At zoom
// 100, scroll 0 and view x 200, px is 2; one step in gives zoom 200 and scrollX = 2 * 200 - 200 =
// 200, and (200 + 200) * 100 / 200 is picture point 200 again.
bool ViewMap::zoomBy(int steps, int viewX, int viewY) {
  const int* at = std::find(std::begin(kZoomSteps), std::end(kZoomSteps), zoom);
  const int now = at == std::end(kZoomSteps) ? 2 : int(at - std::begin(kZoomSteps));
  const int next = std::clamp(now + steps, 0, int(std::size(kZoomSteps)) - 1);
  // At either end of the list the clamp leaves the zoom as it was, and the scroll is not touched.
  if (kZoomSteps[next] == zoom) return false;
  const double px = (double(viewX) + scrollX) / zoom, py = (double(viewY) + scrollY) / zoom;
  zoom = kZoomSteps[next];
  scrollX = int(std::lround(px * zoom - viewX));
  scrollY = int(std::lround(py * zoom - viewY));
  clampScroll();
  return true;
}

// After each button x moves on by its width and one gap; group() adds two more gaps, so groups
// stand three gaps apart. With size 24 and gap 4, the first tool spans x 4 to 28 and the second
// starts at 32. Every button's top is `gap` and its height is `size`, which is what toolbarHeight
// assumes.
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

// The first button that holds the point; the layout does not overlap buttons, so at most one can.
const ToolbarButton* buttonAt(const std::vector<ToolbarButton>& buttons, int x, int y) {
  for (const ToolbarButton& b : buttons)
    if (b.rect.contains(x, y)) return &b;
  return nullptr;
}

// The static_asserts make a name table that does not match kTools, kPalette or kWidths fail to
// compile. An index outside its table gives the empty string.
const char16_t* buttonText(ToolbarButton::Kind kind, int index) {
  static constexpr const char16_t* kToolNames[] = {u"선택 도구", u"사각형",   u"형광펜", u"타원",
                                                   u"선",        u"화살표",   u"펜",     u"글자",
                                                   u"단계 번호", u"모자이크", u"자르기"};
  static constexpr const char16_t* kColourNames[] = {u"빨강", u"주황", u"노랑", u"초록",
                                                     u"파랑", u"보라", u"검정", u"흰색"};
  static constexpr const char16_t* kWidthNames[] = {u"가는 선", u"보통 선", u"굵은 선"};
  static_assert(std::size(kToolNames) == std::size(kTools));
  static_assert(std::size(kColourNames) == std::size(kPalette));
  static_assert(std::size(kWidthNames) == std::size(kWidths));
  switch (kind) {
    case ToolbarButton::tool:
      return index >= 0 && index < kToolCount ? kToolNames[index] : u"";
    case ToolbarButton::colour:
      return index >= 0 && index < int(std::size(kColourNames)) ? kColourNames[index] : u"";
    case ToolbarButton::width:
      return index >= 0 && index < int(std::size(kWidthNames)) ? kWidthNames[index] : u"";
    case ToolbarButton::undo:
      return u"실행 취소";
    case ToolbarButton::redo:
      return u"다시 실행";
    case ToolbarButton::deliver:
      return u"전달";
    case ToolbarButton::cancel:
      return u"취소";
  }
  return u"";
}

// The empty name of an out-of-range index is returned before any suffix, which also keeps
// kTools[index] and kWidths[index] from being read outside their tables.
std::u16string buttonName(ToolbarButton::Kind kind, int index) {
  std::u16string name = Translate(buttonText(kind, index));
  if (name.empty()) return name;
  switch (kind) {
    case ToolbarButton::tool:
      return name + u" (" + char16_t(kTools[index].key) + u")";
    case ToolbarButton::width: {
      std::u16string pixels;
      // std::to_string gives ASCII digits, each copied as one UTF-16 unit: a width of 2 gives "(2
      // px)".
      for (const char c : std::to_string(kWidths[index])) pixels += char16_t(c);
      return name + u" (" + pixels + u" px)";
    }
    case ToolbarButton::undo:
      return name + u" (Ctrl+Z)";
    case ToolbarButton::redo:
      return name + u" (Ctrl+Y)";
    case ToolbarButton::deliver:
      return name + u" (Enter)";
    case ToolbarButton::cancel:
      return name + u" (Esc)";
    case ToolbarButton::colour:
      break;
  }
  return name;
}

// The group's ends are found by scanning outward from `from`, which relies on each group's buttons
// being adjacent, as toolbarLayout places them. A `from` outside the list is returned as it is.
std::size_t neighbourInGroup(const std::vector<ToolbarButton>& buttons, std::size_t from, int step) {
  if (from >= buttons.size()) return from;
  const int group = groupOf(buttons[from].kind);
  std::size_t first = from, last = from;
  while (first > 0 && groupOf(buttons[first - 1].kind) == group) --first;
  while (last + 1 < buttons.size() && groupOf(buttons[last + 1].kind) == group) ++last;
  // Any step above zero goes forward and wraps from last to first; any other step goes back: from
  // undo, step 1 gives redo and from redo it gives undo.
  if (step > 0) return from == last ? first : from + 1;
  return from == first ? last : from - 1;
}

}  // namespace quorvel::markup
