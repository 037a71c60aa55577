/*
 * Holds a captured picture, the marks drawn over it, undo and redo, and the areas that need
 * repainting. The editable state (marks and optional crop) is a value: each change builds a new
 * State and passes it to changeTo, which records what differs, and each finished edit pushes the
 * prior state onto the undo stack. Pointer edits are gestures: a start call snapshots before_,
 * movePointer recomputes from it, and release commits or cancelGesture restores it; every other
 * edit cancels a gesture first.
 */
#include "markup/document.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace quorvel::markup {

namespace {

// These four kinds are defined by two corner points.
bool isBox(Tool kind) {
  return kind == Tool::kRectangle || kind == Tool::kHighlighter || kind == Tool::kEllipse ||
         kind == Tool::kPixelate;
}

// Nothing of the mark would show: it is dropped when its gesture ends.
bool degenerate(const Mark& m) {
  // For example, corners (5,5) and (5,9) give a zero-width box, which is dropped.
  if (isBox(m.kind)) return markBox(m).empty();
  if (m.kind == Tool::kLine || m.kind == Tool::kArrow)
    return m.points.size() < 2 || m.points[0] == m.points[1];
  // A pen, text or step needs only its first point.
  return m.points.empty();
}

}  // namespace

// A negative width or height becomes 0; pixels are 4 bytes each, sized in size_t so the product is
// not computed in int.
Document::Document(const ImageView& picture, const TextPainter* painter) : painter_(painter) {
  base_.width = std::max(picture.width, 0);
  base_.height = std::max(picture.height, 0);
  base_.bgra.resize(std::size_t(base_.width) * std::size_t(base_.height) * 4);
  if (base_.width > 0) copyPixels(picture, base_.view());
}

// Counts step marks at indices 0 to `index` inclusive, so marks [step, rectangle, step] at index 2
// give 2. Numbers follow list order, as in render, so deleting a step renumbers those after it.
int Document::stepNumber(std::size_t index) const {
  int n = 0;
  for (std::size_t i = 0; i <= index && i < state_.marks.size(); ++i)
    n += state_.marks[i].kind == Tool::kStep;
  return n;
}

void Document::startTool(Tool tool, Point at, Style style, std::u16string text) {
  cancelGesture();
  at = limited(at);
  // before_ is what release compares against and commits as the undo entry.
  before_ = state_;
  start_ = last_ = at;
  State next = state_;
  if (tool == Tool::kCrop) {
    gesture_ = Gesture::kCrop;
    // Cropping adds no mark; the crop appears with the first pointer move.
    return;
  }
  Mark m;
  m.kind = tool;
  // Out-of-range style indices are clamped: colour 12 takes palette entry 7.
  m.colour = kPalette[std::clamp(style.colour, 0, 7)];
  m.width = kWidths[std::clamp(style.width, 0, 2)];
  m.points = {at};
  // Two-point kinds start with both points at the press, so movePointer can always write
  // points[1].
  if (isBox(tool) || tool == Tool::kLine || tool == Tool::kArrow) m.points.push_back(at);
  if (tool == Tool::kText) m.text = std::move(text);
  next.marks.push_back(std::move(m));
  gesture_ = Gesture::kCreate;
  // The new mark is selected, at the last index.
  selection_ = next.marks.size() - 1;
  changeTo(std::move(next));
}

bool Document::startMove(Point at, int tolerance) {
  cancelGesture();
  const std::optional<std::size_t> hit = hitTest(at, tolerance);
  // A miss clears the selection as well.
  selection_ = hit;
  if (!hit) return false;
  gesture_ = Gesture::kMove;
  before_ = state_;
  start_ = last_ = limited(at);
  // The mark as pressed is kept, so each move applies the whole offset from the press to it rather
  // than adding up steps.
  original_ = state_.marks[*hit];
  return true;
}

bool Document::startResize(Point at, int tolerance) {
  cancelGesture();
  const int handle = handleAt(at, tolerance);
  // handleAt gives -1 without a selection, so selection_ is set below.
  if (handle < 0) return false;
  gesture_ = Gesture::kResize;
  before_ = state_;
  start_ = last_ = limited(at);
  handle_ = handle;
  original_ = state_.marks[*selection_];
  return true;
}

// Shapes the crop as a two-point mark so the mark handles and resizing also serve the crop;
// without a crop it has no points.
Mark Document::cropBox() const {
  Mark box;
  box.kind = Tool::kCrop;
  if (state_.crop)
    box.points = {{state_.crop->left, state_.crop->top}, {state_.crop->right, state_.crop->bottom}};
  return box;
}

bool Document::startCropResize(Point at, int tolerance) {
  cancelGesture();
  at = limited(at);
  const std::vector<Point> grips = handles(cropBox());
  // A grip is hit within `tolerance` on both axes, a square around it; the first grip in order
  // wins. Differences are taken in 64 bits so extreme coordinates do not overflow.
  for (std::size_t i = 0; i < grips.size(); ++i)
    if (std::llabs(int64_t(grips[i].x) - at.x) <= tolerance &&
        std::llabs(int64_t(grips[i].y) - at.y) <= tolerance) {
      gesture_ = Gesture::kCropResize;
      before_ = state_;
      start_ = last_ = at;
      handle_ = int(i);
      original_ = cropBox();
      return true;
    }
  return false;
}

// Normalises the corners and clips them to the picture: (50,40) and (10,20) give left 10, top 20,
// right 50, bottom 40. An empty result means no crop.
std::optional<PixelRect> Document::cropFrom(Point a, Point b) const {
  const PixelRect r = intersection(
      {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)}, bounds());
  if (r.empty()) return std::nullopt;
  return r;
}

void Document::movePointer(Point at, bool shift) {
  if (gesture_ == Gesture::kNone) return;
  at = limited(at);
  last_ = at;
  State next = state_;
  switch (gesture_) {
    case Gesture::kNone:
      return;
    case Gesture::kCrop:
      next.crop = cropFrom(start_, shift ? constrainSquare(start_, at) : at);
      // A drag that gives an empty area keeps the crop there was before the gesture.
      if (!next.crop) next.crop = before_.crop;
      break;
    case Gesture::kCropResize: {
      const Mark box = resized(original_, handle_, at, shift);
      next.crop = cropFrom(box.points[0], box.points[1]);
      if (!next.crop) next.crop = before_.crop;
      break;
    }
    case Gesture::kCreate: {
      Mark& m = next.marks.back();
      if (isBox(m.kind))
        m.points[1] = shift ? constrainSquare(start_, at) : at;
      else if (m.kind == Tool::kLine || m.kind == Tool::kArrow)
        m.points[1] = shift ? constrainAngle(start_, at) : at;
      else if (m.kind == Tool::kPen) {
        // A repeated point adds nothing to the stroke.
        if (m.points.back() == at) return;
        // Only the new piece of the stroke changes pixels: the rest of it stays as it was drawn.
        Mark piece = m;
        piece.points = {m.points.back(), at};
        m.points.push_back(at);
        noteMark(piece);
        // Assigned directly, bypassing changeTo, which would note the whole grown stroke as
        // changed.
        state_ = std::move(next);
        return;
      } else
        m.points[0] = at;  // a text or a step is placed where the pointer is released
      break;
    }
    case Gesture::kMove:
      // Offset from the press point to the pointer, taken in 64 bits before narrowing.
      next.marks[*selection_] =
          moved(original_, int(int64_t(at.x) - start_.x), int(int64_t(at.y) - start_.y));
      break;
    case Gesture::kResize:
      next.marks[*selection_] = resized(original_, handle_, at, shift);
      break;
  }
  changeTo(std::move(next));
}

bool Document::release(Point at, bool shift) {
  if (gesture_ == Gesture::kNone) return false;
  // The release point counts as the last move.
  movePointer(at, shift);
  if (gesture_ == Gesture::kCreate && degenerate(state_.marks.back())) {
    // A mark that would show nothing is removed, and no undo entry is made.
    cancelGesture();
    return false;
  }
  gesture_ = Gesture::kNone;
  // A gesture that changed nothing, such as a click without a drag, leaves no undo entry.
  if (state_ == before_) return false;
  commit(before_);
  return true;
}

void Document::cancelGesture() {
  if (gesture_ == Gesture::kNone) return;
  const bool created = gesture_ == Gesture::kCreate;
  gesture_ = Gesture::kNone;
  // Going back through changeTo notes the pixels the gesture touched, so they are repainted.
  changeTo(before_);
  // Only a created mark disappears; after a move or resize the selected index is still valid.
  if (created) selection_.reset();
}

std::optional<std::size_t> Document::hitTest(Point at, int tolerance) const {
  at = limited(at);
  const auto& marks = state_.marks;
  // Two passes, topmost (last) mark first in each: a pixelation is hit only when no other mark is,
  // so marks drawn over it take precedence.
  for (bool pixelation : {false, true})
    for (std::size_t i = marks.size(); i-- > 0;)
      if ((marks[i].kind == Tool::kPixelate) == pixelation && hits(marks[i], at, tolerance, painter_))
        return i;
  return std::nullopt;
}

void Document::select(std::optional<std::size_t> index) {
  // An index past the end becomes no selection.
  if (index && *index >= state_.marks.size()) index.reset();
  selection_ = index;
}

int Document::handleAt(Point at, int tolerance) const {
  if (!selection_) return -1;
  at = limited(at);
  const std::vector<Point> grips = handles(state_.marks[*selection_]);
  for (std::size_t i = 0; i < grips.size(); ++i)
    if (std::llabs(int64_t(grips[i].x) - at.x) <= tolerance &&
        std::llabs(int64_t(grips[i].y) - at.y) <= tolerance)
      return int(i);
  return -1;
}

bool Document::deleteSelected() {
  cancelGesture();
  if (!selection_) return false;
  const State before = state_;
  State next = state_;
  // Marks after the deleted one shift down by one index.
  next.marks.erase(next.marks.begin() + std::ptrdiff_t(*selection_));
  selection_.reset();
  changeTo(std::move(next));
  commit(before);
  return true;
}

bool Document::setText(std::size_t index, std::u16string text) {
  cancelGesture();
  // Only a text mark whose text actually changes is edited.
  if (index >= state_.marks.size() || state_.marks[index].kind != Tool::kText ||
      state_.marks[index].text == text)
    return false;
  const State before = state_;
  State next = state_;
  next.marks[index].text = std::move(text);
  changeTo(std::move(next));
  commit(before);
  return true;
}

bool Document::restyle(std::size_t index, Style style) {
  cancelGesture();
  if (index >= state_.marks.size()) return false;
  const State before = state_;
  State next = state_;
  next.marks[index].colour = kPalette[std::clamp(style.colour, 0, 7)];
  next.marks[index].width = kWidths[std::clamp(style.width, 0, 2)];
  // A style that is already the mark's leaves no undo entry.
  if (next == state_) return false;
  changeTo(std::move(next));
  commit(before);
  return true;
}

bool Document::setCrop(std::optional<PixelRect> crop) {
  cancelGesture();
  if (crop) {
    crop = intersection(*crop, bounds());
    // A crop outside the picture becomes no crop.
    if (crop->empty()) crop.reset();
  }
  if (crop == state_.crop) return false;
  const State before = state_;
  State next = state_;
  next.crop = crop;
  changeTo(std::move(next));
  commit(before);
  return true;
}

bool Document::undo() {
  cancelGesture();
  if (undo_.empty()) return false;
  redo_.push_back(state_);
  State previous = std::move(undo_.back());
  undo_.pop_back();
  changeTo(std::move(previous));
  // Drops the selection if that index no longer exists in the restored state.
  select(selection_);
  return true;
}

bool Document::redo() {
  cancelGesture();
  if (redo_.empty()) return false;
  undo_.push_back(state_);
  State next = std::move(redo_.back());
  redo_.pop_back();
  changeTo(std::move(next));
  select(selection_);
  return true;
}

void Document::commit(const State& before) {
  undo_.push_back(before);
  // A new edit ends the redo branch.
  redo_.clear();
}

void Document::changeTo(State next) {
  noteDifference(state_, next);
  state_ = std::move(next);
}

void Document::noteDifference(const State& a, const State& b) {
  const std::size_t n = std::max(a.marks.size(), b.marks.size());
  // Compared index by index: deleting mark 1 of 3 notes marks 1 and 2, old and new, since each
  // shifted.
  for (std::size_t i = 0; i < n; ++i) {
    const bool inA = i < a.marks.size(), inB = i < b.marks.size();
    if (inA && inB && a.marks[i] == b.marks[i]) continue;
    if (inA) noteMark(a.marks[i]);
    if (inB) noteMark(b.marks[i]);
  }
  if (a.crop != b.crop) {
    // No crop stands for the whole picture.
    noteRect(a.crop.value_or(bounds()));
    noteRect(b.crop.value_or(bounds()));
  }
}

void Document::noteMark(const Mark& m) {
  changed_ = unite(changed_, markup::markBounds(m, painter_));
  // changed_ always grows; once pieces pass kMaxPieces they stop being gathered and takeChanges
  // falls back to the one bounding rectangle.
  if (changedPieces_.size() > kMaxPieces) return;  // the one rectangle will do
  for (const PixelRect& p : markup::markPieces(m, painter_)) changedPieces_.push_back(p);
}

// Crop areas are appended whatever the piece count.
void Document::noteRect(const PixelRect& r) {
  changed_ = unite(changed_, r);
  changedPieces_.push_back(r);
}

Document::Changes Document::takeChanges() {
  Changes c;
  c.bounds = intersection(changed_, bounds());
  // Past the limit, the bounds alone are handed out; otherwise each piece is clipped to the
  // picture and empty ones are dropped.
  if (changedPieces_.size() > kMaxPieces) {
    if (!c.bounds.empty()) c.pieces = {c.bounds};
  } else {
    for (const PixelRect& p : changedPieces_) {
      const PixelRect in = intersection(p, bounds());
      if (!in.empty()) c.pieces.push_back(in);
    }
  }
  // Each change is handed out once.
  changed_ = {};
  changedPieces_.clear();
  return c;
}

PixelRect Document::markBounds(std::size_t index) const {
  if (index >= state_.marks.size()) return {};
  return markup::markBounds(state_.marks[index], painter_);
}

void Document::render(const Canvas& canvas) const {
  // The canvas area is in picture coordinates; outside the picture nothing is drawn.
  const PixelRect area = intersection(canvas.area(), bounds());
  if (area.empty()) return;
  const Canvas c = canvas.part(area);
  for (int y = area.top; y < area.bottom; ++y)
    std::memcpy(c.pixel(area.left, y), base_.view().row(y) + std::ptrdiff_t(area.left) * 4,
                std::size_t(area.width()) * 4);
  // Pixelations read base_, so they blur the captured pixels and never other marks, and are drawn
  // before them.
  for (const Mark& m : state_.marks)
    if (m.kind == Tool::kPixelate) pixelate(c, base_.view(), markBox(m));
  int step = 0;
  for (const Mark& m : state_.marks) {
    // Counted before the area test, so a step drawn later keeps its number even if earlier steps
    // lie outside the area.
    if (m.kind == Tool::kStep) ++step;
    if (m.kind == Tool::kPixelate) continue;
    if (intersection(markup::markBounds(m, painter_), area).empty()) continue;
    drawMark(c, m, step, painter_);
  }
}

Picture Document::deliver() const {
  // A crop is clipped to the picture; without one, the whole picture is delivered.
  const PixelRect r = state_.crop ? intersection(*state_.crop, bounds()) : bounds();
  Picture out;
  out.width = r.width();
  out.height = r.height();
  // Zero-filled; an empty crop gives a 0 x 0 picture without rendering.
  out.bgra.assign(std::size_t(out.width) * std::size_t(out.height) * 4, 0);
  // The canvas starts at the crop's top-left, so the crop's first pixel lands at the output's
  // origin.
  if (!r.empty()) render(Canvas{out.view(), r.left, r.top});
  return out;
}

}  // namespace quorvel::markup
