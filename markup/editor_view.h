#pragma once
// The mark-up editor's window geometry, apart from the window: where the picture lies in the view
// at a zoom and a scroll position, and where the toolbar's buttons are.
#include <cstddef>
#include <string>
#include <vector>

#include "markup/mark.h"
#include "support/image_view.h"

namespace quorvel::markup {

// The zoom steps of Ctrl+wheel, in percent; 100 is where the editor opens.
inline constexpr int kZoomSteps[] = {25, 50, 100, 200, 400};

// The picture in a view of some size: view pixel (x, y) shows picture point
// ((x + scrollX) * 100 / zoom, (y + scrollY) * 100 / zoom).
struct ViewMap {
  int pictureWidth = 0, pictureHeight = 0;
  int viewWidth = 0, viewHeight = 0;
  int zoom = 100;
  int scrollX = 0, scrollY = 0;

  // The zoomed picture's size in view pixels.
  int contentWidth() const;
  int contentHeight() const;
  // The picture point under a view pixel (the corner to its top-left; outside the view as well).
  Point toPicture(int viewX, int viewY) const;
  // The view pixels that show any part of a rectangle of the picture.
  PixelRect toView(const PixelRect& picture) const;
  // Keeps the scroll position where the picture fills the view, or at 0 where it is smaller.
  void clampScroll();
  // One zoom step in (steps > 0) or out, keeping the picture point under the view pixel where it
  // is; false when there is no further step.
  bool zoomBy(int steps, int viewX, int viewY);
};

// The toolbar's buttons: the tools, the eight colours, the three widths, then undo, redo,
// deliver and cancel.
struct ToolbarButton {
  enum Kind { tool, colour, width, undo, redo, deliver, cancel };
  Kind kind = tool;
  int index = 0;  // in its group
  PixelRect rect;
};
// The buttons laid out in a row from the left: square ones of `size` pixels, `gap` apart, a wider
// gap between groups, deliver and cancel `textWidth` wide.
std::vector<ToolbarButton> toolbarLayout(int size, int gap, int textWidth);
// The toolbar's height for that size and gap.
inline int toolbarHeight(int size, int gap) {
  return size + 2 * gap;
}
// The button at a point of the toolbar, or null.
const ToolbarButton* buttonAt(const std::vector<ToolbarButton>& buttons, int x, int y);

// The Korean text that names a button in the translation table.
const char16_t* buttonText(ToolbarButton::Kind kind, int index);
// A button's name in the current interface language, as a screen reader reads it and its tooltip
// shows it: a tool's name with its key ("Rectangle (R)"), a colour's name, a width's name with
// its pixels ("Thin line (2 px)"), undo, redo, deliver and cancel with their keys.
std::u16string buttonName(ToolbarButton::Kind kind, int index);
// The button that an arrow key moves to from `from` (an index into `buttons`): the next one
// (`step` 1) or the previous one (-1) of the same group, round from the last to the first.
std::size_t neighbourInGroup(const std::vector<ToolbarButton>& buttons, std::size_t from, int step);

}  // namespace quorvel::markup
