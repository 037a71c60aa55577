#pragma once
// The mark-up document: a captured picture, the marks drawn over it in order, the selection, the
// crop, and the history of changes for undo and redo.
//
// A window drives it with the pointer: a press starts a gesture (a new mark with a tool, moving a
// mark, or resizing it by a handle), each move with or without Shift updates it, and the release
// ends it as one change that undo takes back. The window then asks for the rectangle that changed
// (takeChanged), renders that rectangle into its view (render) and shows it; the delivered picture
// is the rendered picture's crop rectangle (deliver).
//
// Pixelation shows blocks of the captured picture and lies beneath every other mark, whatever the
// order they were drawn in: it hides what was captured, never the marks placed over it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "markup/mark.h"
#include "support/image_view.h"

namespace quorvel::markup {

struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> bgra;  // top-down, stride = width * 4
  ImageView view() const { return {bgra.data(), width, height, width * 4}; }
  WritableImageView view() { return {bgra.data(), width, height, width * 4}; }
};

class Document {
 public:
  // Takes a copy of the picture. The painter (which may be null: then no glyphs are drawn) must
  // outlive the document.
  explicit Document(const ImageView& picture, const TextPainter* painter = nullptr);

  int width() const { return base_.width; }
  int height() const { return base_.height; }
  PixelRect bounds() const { return {0, 0, base_.width, base_.height}; }
  const std::vector<Mark>& marks() const { return state_.marks; }
  // The delivered part of the picture; none: all of it.
  const std::optional<PixelRect>& crop() const { return state_.crop; }
  // The number a step mark shows: its place among the steps, from 1.
  int stepNumber(std::size_t index) const;

  // Gestures. Starting one ends any other as a cancel would.
  // Starts a new mark (or the crop rectangle) with the tool at the point. A text mark holds `text`.
  void startTool(Tool tool, Point at, Style style, std::u16string text = {});
  // Selects the topmost mark at the point and starts moving it; false (nothing selected) if none.
  bool startMove(Point at, int tolerance);
  // Starts resizing the selected mark by its handle at the point; false if there is none there.
  bool startResize(Point at, int tolerance);
  // Starts resizing the crop rectangle by its handle at the point (corners and edge middles, as a
  // box's); false if there is none there.
  bool startCropResize(Point at, int tolerance);
  // The pointer moved (Shift: lines at 45 degree steps, boxes square).
  void movePointer(Point at, bool shift);
  // The pointer was released there: the gesture becomes one change. A box with no width or
  // height, a line or arrow of no length is dropped. Returns whether anything changed.
  bool release(Point at, bool shift);
  // Escape: the gesture's work is undone, as though it had not started.
  void cancelGesture();
  bool inGesture() const { return gesture_ != Gesture::kNone; }

  // The topmost mark drawn at the point, within the tolerance (pixelation is beneath the others).
  std::optional<std::size_t> hitTest(Point at, int tolerance) const;
  std::optional<std::size_t> selection() const { return selection_; }
  void select(std::optional<std::size_t> index);
  // The handle of the selected mark at the point: its number in handles(), or -1.
  int handleAt(Point at, int tolerance) const;

  // Changes, each one step of the history. Each returns whether anything changed.
  bool deleteSelected();
  bool setText(std::size_t index, std::u16string text);
  bool restyle(std::size_t index, Style style);
  bool setCrop(std::optional<PixelRect> crop);
  bool undo();
  bool redo();
  bool canUndo() const { return !undo_.empty(); }
  bool canRedo() const { return !redo_.empty(); }

  // The pixels that may have changed since the last call (within the picture; the crop's old and
  // new rectangles included when it changed): the rectangle that holds them all, and smaller
  // rectangles that hold them too (an outline's edges rather than the box they span; at most
  // kMaxPieces, else the one rectangle).
  struct Changes {
    PixelRect bounds;
    std::vector<PixelRect> pieces;
  };
  static constexpr std::size_t kMaxPieces = 600;
  Changes takeChanges();
  PixelRect takeChanged() { return takeChanges().bounds; }
  // Every pixel the mark at the index may write.
  PixelRect markBounds(std::size_t index) const;

  // The rendered picture's pixels of the canvas's part of the picture: the same pixels whichever
  // part is rendered. The canvas may reach outside the picture; nothing is written there.
  void render(const Canvas& canvas) const;
  void render(const WritableImageView& full) const { render(Canvas{full, 0, 0}); }
  // The part `area` of a view of the whole picture (what a window repaints after a change).
  void render(const WritableImageView& full, const PixelRect& area) const {
    const PixelRect a = full.clip(area);
    if (!a.empty()) render(Canvas{full.sub(a), a.left, a.top});
  }
  // The picture to deliver: the crop rectangle of the rendered picture.
  Picture deliver() const;

 private:
  enum class Gesture { kNone, kCreate, kMove, kResize, kCrop, kCropResize };
  struct State {
    std::vector<Mark> marks;
    std::optional<PixelRect> crop;
    friend bool operator==(const State&, const State&) = default;
  };

  void changeTo(State next);
  void commit(const State& before);
  void noteDifference(const State& a, const State& b);
  void noteMark(const Mark& m);
  void noteRect(const PixelRect& r);
  std::optional<PixelRect> cropFrom(Point a, Point b) const;
  Mark cropBox() const;

  Picture base_;
  const TextPainter* painter_;
  State state_;
  std::vector<State> undo_, redo_;
  std::optional<std::size_t> selection_;
  PixelRect changed_;
  std::vector<PixelRect> changedPieces_;

  Gesture gesture_ = Gesture::kNone;
  State before_;
  Point start_, last_;
  int handle_ = -1;
  Mark original_;
};

}  // namespace quorvel::markup
