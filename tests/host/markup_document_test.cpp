/*
 * Drives the markup Document through its public calls: gestures that draw, move, resize and crop;
 * shift constraints; undo and redo; step numbering; hit testing; and delivery of the cropped
 * picture. Randomised rounds check two things. Rendering any part must match rendering the whole
 * and write nothing outside its view. The changed rectangle and its pieces, reported after each
 * step or pointer move, must cover every pixel that differs. PatternPainter draws text as a fixed
 * pattern so that output repeats exactly and the drawn strings can be read back.
 */
#include "markup/document.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace quorvel::markup {
namespace {

// Stands in for the platform's text renderer: a box half as wide as high per character, filled
// with a pattern of the absolute position, the text and the colour; it keeps the texts it drew.
class PatternPainter : public TextPainter {
 public:
  // Each character is half the pixel height wide, e.g. 4 characters at height 20 measure 40 by 20.
  Point measure(std::u16string_view text, int pixelHeight) const override {
    return {int(text.size()) * pixelHeight / 2, pixelHeight};
  }
  // Clipping to canvas.area() keeps every write inside the view. Because the pattern uses the same
  // coordinates, a part rendered alone gives the same pixels as the full render.
  void draw(const Canvas& canvas, const PixelRect& box, std::u16string_view text, int,
            Colour colour) const override {
    drawn.emplace_back(text);
    const PixelRect r = intersection(box, canvas.area());
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        if ((x * 7 + y * 3 + int(text.size())) % 5 < 2) {
          uint8_t* p = canvas.pixel(x, y);
          // Only blue, green and red are written; the fourth byte keeps what was there.
          p[0] = colour.b, p[1] = colour.g, p[2] = colour.r;
        }
  }
  // Mutable because draw is const; tests clear it before a render and compare it afterwards.
  mutable std::vector<std::u16string> drawn;
};

struct Image {
  int width, height;
  std::vector<uint8_t> bgra;
  // A seeded generator makes each picture random yet the same on every run.
  Image(int w, int h, uint32_t seed) : width(w), height(h), bgra(std::size_t(w) * h * 4) {
    std::mt19937 random(seed);
    for (auto& b : bgra) b = uint8_t(random());
  }
  // Rows are packed, so the stride is four bytes per pixel times the width.
  ImageView view() const { return {bgra.data(), width, height, width * 4}; }
  WritableImageView writable() { return {bgra.data(), width, height, width * 4}; }
};

// Renders the whole document into a fresh buffer of the document's size. Tests compare these
// buffers to detect any visible change.
std::vector<uint8_t> rendered(const Document& doc) {
  Image out(doc.width(), doc.height(), 0);
  doc.render(out.writable());
  return out.bgra;
}

// Renders the part `r` of the document into a view of exactly that part inside a frame of two
// pixels; fails the test if anything is written into the frame or outside the picture.
std::vector<uint8_t> renderFramed(const Document& doc, const PixelRect& r) {
  // Two pixels of frame on each side, so width and height each grow by four.
  const int pw = r.width() + 4, ph = r.height() + 4;
  std::vector<uint8_t> buffer(std::size_t(pw) * ph * 4, 0xC3);
  // The view starts two rows and two pixels into the buffer and uses the full buffer width as
  // stride. The canvas places it at r.left, r.top in picture coordinates.
  const Canvas canvas{
      {buffer.data() + (std::size_t(pw) * 2 + 2) * 4, r.width(), r.height(), pw * 4}, r.left, r.top};
  doc.render(canvas);
  for (int y = 0; y < ph; ++y)
    for (int x = 0; x < pw; ++x) {
      const int px = r.left + x - 2, py = r.top + y - 2;
      const bool inPart = x >= 2 && y >= 2 && x < pw - 2 && y < ph - 2;
      // Pixels inside the part but outside the picture must stay untouched as well, so parts
      // reaching past an edge are checked there too.
      const bool inPicture = px >= 0 && py >= 0 && px < doc.width() && py < doc.height();
      const uint8_t* got = &buffer[(std::size_t(y) * pw + x) * 4];
      if (!(inPart && inPicture)) {
        EXPECT_EQ(got[0] & got[1] & got[2] & got[3], 0xC3) << "written at " << px << "," << py;
      }
    }
  return buffer;
}

// Draws a mark with one gesture: press, a move on the way, release.
bool draw(Document& doc, Tool tool, Point from, Point to, Style style = {}, bool shift = false) {
  // The midpoint move makes the gesture pass through movePointer, as a real drag does. release
  // answers whether the gesture kept a change.
  doc.startTool(tool, from, style);
  doc.movePointer({(from.x + to.x) / 2, (from.y + to.y) / 2}, shift);
  return doc.release(to, shift);
}

TEST(MarkupDocument, ShiftKeepsLinesToEighthsOfATurnAndBoxesSquare) {
  struct Row {
    Point to, angled, square;
  } rows[] = {
      {{10, 2}, {10, 0}, {10, 10}}, {{2, -10}, {0, -10}, {10, -10}},   {{9, 11}, {10, 10}, {11, 11}},
      {{-9, 7}, {-8, 8}, {-9, 9}},  {{-20, -3}, {-20, 0}, {-20, -20}}, {{0, 0}, {0, 0}, {0, 0}},
      {{10, 4}, {10, 0}, {10, 10}}, {{10, 5}, {8, 8}, {10, 10}},
  };
  // The angle rows project the end onto the nearest of eight directions. For example, (10,5) lies
  // nearer the diagonal and goes to (8,8), while (10,4) becomes (10,0). The square takes the
  // larger span with each sign kept, so (9,11) gives (11,11) and (-9,7) gives (-9,9).
  for (const Row& r : rows) {
    EXPECT_EQ(constrainAngle({0, 0}, r.to), r.angled) << r.to.x << "," << r.to.y;
    EXPECT_EQ(constrainSquare({0, 0}, r.to), r.square) << r.to.x << "," << r.to.y;
    const Point moved{r.to.x + 100, r.to.y + 200};
    // Moving start and end together moves the answer with them, so only the offset counts.
    EXPECT_EQ(constrainAngle({100, 200}, moved), (Point{r.angled.x + 100, r.angled.y + 200}));
  }
  const int big = std::numeric_limits<int>::max();
  // An offset wider than an int can hold still ends at kPointLimit on both axes.
  EXPECT_EQ(constrainSquare({-big, -big}, {big, 0}), (Point{kPointLimit, kPointLimit}));

  Image picture(100, 80, 1);
  Document doc(picture.view());
  // With shift, the line to (50,25) is held horizontal at y 10. The ellipse end (40,55) is squared
  // on its larger span of 20 to (40,40).
  ASSERT_TRUE(draw(doc, Tool::kLine, {10, 10}, {50, 25}, {}, true));
  EXPECT_EQ(doc.marks()[0].points, (std::vector<Point>{{10, 10}, {50, 10}}));
  ASSERT_TRUE(draw(doc, Tool::kEllipse, {60, 60}, {40, 55}, {}, true));
  EXPECT_EQ(doc.marks()[1].points, (std::vector<Point>{{60, 60}, {40, 40}}));
}

TEST(MarkupDocument, AMarkWithNothingToShowIsDropped) {
  Image picture(60, 40, 2);
  Document doc(picture.view());
  for (Tool tool : {Tool::kRectangle, Tool::kHighlighter, Tool::kEllipse, Tool::kPixelate}) {
    // Boxes, highlights, ellipses and pixelations with zero width, or with no size at all, keep
    // nothing, so release answers false.
    EXPECT_FALSE(draw(doc, tool, {10, 10}, {10, 30})) << int(tool);
    EXPECT_FALSE(draw(doc, tool, {10, 10}, {10, 10})) << int(tool);
  }
  // Lines and arrows whose two ends meet are dropped as well.
  EXPECT_FALSE(draw(doc, Tool::kLine, {10, 10}, {10, 10}));
  EXPECT_FALSE(draw(doc, Tool::kArrow, {10, 10}, {10, 10}));
  EXPECT_TRUE(doc.marks().empty());
  // Dropped marks leave no undo step and select nothing.
  EXPECT_FALSE(doc.canUndo());
  EXPECT_FALSE(doc.selection());
  // A click with the pen leaves a dot; a step and a text are placed by a click.
  EXPECT_TRUE(draw(doc, Tool::kPen, {20, 20}, {20, 20}));
  EXPECT_TRUE(draw(doc, Tool::kStep, {30, 20}, {30, 20}));
  EXPECT_EQ(doc.marks().size(), 2u);
  // The step just placed, at index 1, is the selection.
  EXPECT_EQ(doc.selection(), 1u);
}

TEST(MarkupDocument, StepsAreNumberedInOrderAndRenumberedWhenOneGoes) {
  Image picture(200, 60, 3);
  PatternPainter painter;
  Document doc(picture.view(), &painter);
  for (int x : {20, 70, 120, 170}) ASSERT_TRUE(draw(doc, Tool::kStep, {x, 30}, {x, 30}));
  ASSERT_TRUE(draw(doc, Tool::kRectangle, {0, 0}, {10, 10}));
  auto numbers = [&] {
    std::vector<int> n;
    for (std::size_t i = 0; i < doc.marks().size(); ++i)
      if (doc.marks()[i].kind == Tool::kStep) n.push_back(doc.stepNumber(i));
    return n;
  };
  // The rectangle has no number; steps count in mark order.
  EXPECT_EQ(numbers(), (std::vector<int>{1, 2, 3, 4}));
  painter.drawn.clear();
  // The render only serves to make the painter record the step labels.
  rendered(doc);
  EXPECT_EQ(painter.drawn, (std::vector<std::u16string>{u"1", u"2", u"3", u"4"}));

  // Empties the changed area, so the next take holds only what the delete touched.
  doc.takeChanged();
  doc.select(1);
  ASSERT_TRUE(doc.deleteSelected());
  EXPECT_EQ(numbers(), (std::vector<int>{1, 2, 3}));
  painter.drawn.clear();
  rendered(doc);
  EXPECT_EQ(painter.drawn, (std::vector<std::u16string>{u"1", u"2", u"3"}));
  // With the step at 70 gone, the step at 120 moves up to index 1.
  EXPECT_EQ(doc.marks()[1].points[0], (Point{120, 30}));
  // The change covers the steps whose numbers changed.
  const PixelRect changed = doc.takeChanged();
  // The step at 70 disappears and the steps at 120 and 170 are renumbered. The change therefore
  // spans from the deleted step's left side to the last step's right side, step radius included.
  EXPECT_LE(changed.left, 70 - stepRadius(kWidths[1]));
  EXPECT_GE(changed.right, 170 + stepRadius(kWidths[1]));

  // Undo brings back the deleted step and the old numbering.
  ASSERT_TRUE(doc.undo());
  EXPECT_EQ(numbers(), (std::vector<int>{1, 2, 3, 4}));
}

TEST(MarkupDocument, UndoAndRedoStepThroughEveryKindOfChange) {
  Image picture(120, 90, 4);
  PatternPainter painter;
  Document doc(picture.view(), &painter);
  std::vector<std::vector<uint8_t>> states{rendered(doc)};
  std::vector<std::optional<PixelRect>> crops{std::nullopt};
  // Each change must succeed and show in the pixels or in the crop. Both are recorded so that undo
  // and redo can be compared state by state.
  auto changed = [&](bool did) {
    ASSERT_TRUE(did);
    states.push_back(rendered(doc));
    crops.push_back(doc.crop());
    ASSERT_TRUE(states.back() != states[states.size() - 2] || crops.back() != crops[crops.size() - 2])
        << "change " << states.size() - 1;
  };
  // Style {2, 0} picks colour index 2 and width index 0, the way build maps them.
  changed(draw(doc, Tool::kRectangle, {10, 10}, {60, 40}, {2, 0}));
  changed(draw(doc, Tool::kPen, {5, 80}, {100, 70}));
  changed(draw(doc, Tool::kPixelate, {30, 20}, {110, 85}));
  // A text is placed by a click, with its words given at the start.
  doc.startTool(Tool::kText, {70, 10}, {}, u"hi");
  changed(doc.release({70, 10}, false));
  // Mark 3 is the text, after the rectangle, the pen and the pixelation.
  changed(doc.setText(3, u"hello"));
  changed(doc.restyle(0, {5, 2}));
  // The press at (10,25) and the release at (20,29) differ by (10,4), which shifts both corners by
  // that much.
  ASSERT_TRUE(doc.startMove({10, 25}, 3));  // the rectangle's left edge
  doc.movePointer({15, 27}, false);
  changed(doc.release({20, 29}, false));
  EXPECT_EQ(doc.marks()[0].points, (std::vector<Point>{{20, 14}, {70, 44}}));
  doc.select(0);
  // Resizing needs a selection; the grabbed corner follows the pointer while the other corner
  // stays.
  ASSERT_TRUE(doc.startResize({70, 44}, 2));  // bottom-right corner
  changed(doc.release({90, 60}, false));
  EXPECT_EQ(doc.marks()[0].points, (std::vector<Point>{{20, 14}, {90, 60}}));
  doc.select(1);
  // Mark 1, the pen stroke, goes.
  changed(doc.deleteSelected());
  // A crop is drawn by a gesture, and setCrop(nullopt) removes it as one more step.
  doc.startTool(Tool::kCrop, {5, 5}, {});
  changed(doc.release({100, 80}, false));
  EXPECT_EQ(doc.crop(), (PixelRect{5, 5, 100, 80}));
  changed(doc.setCrop(std::nullopt));

  // What changes nothing adds no step.
  EXPECT_FALSE(doc.setText(2, u"hello"));
  // After the pen is deleted, the text is mark 2 and already says hello. Mark 0 is the rectangle,
  // which takes no text.
  EXPECT_FALSE(doc.setText(0, u"not a text mark"));
  EXPECT_FALSE(doc.restyle(0, {5, 2}));
  EXPECT_FALSE(doc.setCrop(std::nullopt));

  // Walks back from the last state; i-- > 0 stops after state 0, the untouched picture.
  for (std::size_t i = states.size() - 1; i-- > 0;) {
    ASSERT_TRUE(doc.undo());
    EXPECT_EQ(rendered(doc), states[i]) << "undone to " << i;
    EXPECT_EQ(doc.crop(), crops[i]);
  }
  EXPECT_FALSE(doc.undo());
  // With everything undone, the render equals the source picture byte for byte.
  EXPECT_EQ(rendered(doc), std::vector<uint8_t>(picture.bgra));
  for (std::size_t i = 1; i < states.size(); ++i) {
    ASSERT_TRUE(doc.redo());
    EXPECT_EQ(rendered(doc), states[i]) << "redone to " << i;
  }
  EXPECT_FALSE(doc.redo());
  // A new change after undoing ends what could be redone.
  ASSERT_TRUE(doc.undo());
  // A new mark after an undo cuts off the redo history.
  ASSERT_TRUE(draw(doc, Tool::kLine, {0, 0}, {50, 50}));
  EXPECT_FALSE(doc.canRedo());
}

TEST(MarkupDocument, EscapeLeavesTheDocumentAsBeforeTheGesture) {
  Image picture(80, 60, 5);
  Document doc(picture.view());
  ASSERT_TRUE(draw(doc, Tool::kArrow, {10, 10}, {60, 40}));
  const std::vector<Mark> before = doc.marks();
  doc.takeChanged();
  // The press at (35,25) is the middle of the arrow from (10,10) to (60,40), so it grabs the
  // arrow.
  ASSERT_TRUE(doc.startMove({35, 25}, 2));
  doc.movePointer({0, 0}, false);
  doc.cancelGesture();
  EXPECT_EQ(doc.marks(), before);
  // Nothing stays changed, yet the area the drag covered is still reported for repainting.
  EXPECT_FALSE(doc.takeChanged().empty());
  doc.startTool(Tool::kPen, {1, 1}, {});
  doc.movePointer({30, 30}, false);
  doc.cancelGesture();
  EXPECT_EQ(doc.marks(), before);
  // A cancelled pen leaves no mark and clears the selection.
  EXPECT_EQ(doc.selection(), std::nullopt);
  // Cancelled gestures add no undo step: one undo removes the arrow.
  ASSERT_TRUE(doc.undo());
  EXPECT_TRUE(doc.marks().empty());
}

TEST(MarkupDocument, HitTestingFindsTheTopmostMarkWithinTheTolerance) {
  Image picture(200, 150, 6);
  Document doc(picture.view());
  ASSERT_TRUE(draw(doc, Tool::kPixelate, {0, 0}, {200, 150}));       // 0, beneath everything
  ASSERT_TRUE(draw(doc, Tool::kRectangle, {20, 20}, {120, 100}));    // 1, width 4
  ASSERT_TRUE(draw(doc, Tool::kLine, {10, 60}, {190, 60}, {0, 2}));  // 2, width 8, over the rectangle
  ASSERT_TRUE(draw(doc, Tool::kStep, {160, 120}, {160, 120}));       // 3, radius 16
  ASSERT_TRUE(draw(doc, Tool::kEllipse, {130, 10}, {190, 50}));      // 4
  struct Row {
    Point at;
    int tolerance;
    std::optional<std::size_t> hit;
  } rows[] = {
      {{21, 40}, 0, 1},
      {{23, 40}, 0, 1},
      {{26, 40}, 0, 0},
      {{26, 40}, 3, 1},
      {{70, 20}, 0, 1},
      {{70, 60}, 0, 2},
      {{21, 60}, 0, 2},
      {{70, 65}, 0, 0},
      {{70, 65}, 2, 2},
      {{160, 120}, 0, 3},
      {{175, 120}, 0, 3},
      {{178, 120}, 0, 0},
      {{178, 120}, 3, 3},
      {{131, 30}, 0, 4},
      {{160, 30}, 0, 0},
      {{160, 11}, 0, 4},
      {{500, 500}, 50, std::nullopt},
  };
  // The rectangle edge at x 20 hits at 21 and 23, but hits at 26 only with tolerance 3; otherwise
  // the pixelation beneath answers. The line at y 60 hits at 65 only with tolerance 2, and at
  // (21,60) it wins over the rectangle as the later mark. The step centred at 160 reaches 175 but
  // reaches 178 only with tolerance 3. Inside the ellipse only its outline hits.
  for (const Row& r : rows)
    EXPECT_EQ(doc.hitTest(r.at, r.tolerance), r.hit) << r.at.x << "," << r.at.y << " within " << r.tolerance;
}

TEST(MarkupDocument, HandlesResizeBoxesAndLineEnds) {
  Image picture(200, 150, 7);
  Document doc(picture.view());
  ASSERT_TRUE(draw(doc, Tool::kHighlighter, {20, 30}, {100, 90}));
  doc.select(0);
  struct Row {
    Point grab, to;
    bool shift;
    std::vector<Point> after;
  } rows[] = {
      {{20, 30}, {10, 5}, false, {{10, 5}, {100, 90}}},       // top-left
      {{60, 30}, {77, 12}, false, {{20, 12}, {100, 90}}},     // top: only the top edge
      {{100, 60}, {150, 2}, false, {{20, 30}, {150, 90}}},    // right
      {{100, 90}, {130, 100}, true, {{20, 30}, {130, 140}}},  // bottom-right, square
      {{20, 60}, {120, 60}, false, {{120, 30}, {100, 90}}},   // left dragged past the right
  };
  // Each row grabs a handle, releases and undoes, so every row starts from the box (20,30) to
  // (100,90). An edge moves one coordinate only. Shift squares on the larger span, 110 from
  // (20,30), which gives (130,140). Dragging the left edge past the right leaves the points
  // unordered.
  for (const Row& r : rows) {
    const std::vector<Mark> before = doc.marks();
    ASSERT_TRUE(doc.startResize(r.grab, 2)) << r.grab.x << "," << r.grab.y;
    ASSERT_TRUE(doc.release(r.to, r.shift));
    EXPECT_EQ(doc.marks()[0].points, r.after) << r.grab.x << "," << r.grab.y;
    ASSERT_TRUE(doc.undo());
    EXPECT_EQ(doc.marks(), before);
  }
  EXPECT_FALSE(doc.startResize({60, 60}, 2));  // the middle: no handle

  ASSERT_TRUE(draw(doc, Tool::kArrow, {150, 100}, {180, 140}));
  doc.select(1);
  // One pixel from the arrow's end at (180,140), handle 1 is found.
  EXPECT_EQ(doc.handleAt({181, 139}, 2), 1);
  ASSERT_TRUE(doc.startResize({150, 100}, 2));
  // Shift snaps the dragged start about the other end: (100,110) seen from (180,140) is held
  // horizontal, giving (100,140).
  ASSERT_TRUE(doc.release({100, 110}, true));
  EXPECT_EQ(doc.marks()[1].points, (std::vector<Point>{{100, 140}, {180, 140}}));
  ASSERT_TRUE(draw(doc, Tool::kStep, {50, 50}, {50, 50}));
  EXPECT_EQ(doc.handleAt({50, 50}, 20), -1);  // a step is moved only

  // The crop rectangle has a box's handles; it stays within the picture.
  EXPECT_FALSE(doc.startCropResize({0, 0}, 5));  // no crop yet
  ASSERT_TRUE(doc.setCrop(PixelRect{10, 20, 50, 45}));
  struct CropRow {
    Point grab, to;
    bool shift;
    PixelRect after;
  } crops[] = {
      {{50, 45}, {70, 60}, false, {10, 20, 70, 60}},
      {{30, 20}, {99, 0}, false, {10, 0, 50, 45}},
      {{10, 20}, {-30, 10}, false, {0, 10, 50, 45}},
      {{10, 45}, {0, 100}, true, {0, 20, 50, 100}},  // square, then clipped
      {{50, 32}, {5, 32}, false, {5, 20, 10, 45}},
  };
  // Each row starts from the crop (10,20) to (50,45) and is undone afterwards. Whatever goes past
  // the picture is clipped. With shift, the bottom-left corner dragged to (0,100) is squared on 80
  // to x -30, then clipped to 0. Unlike mark points, a right edge dragged past the left gives an
  // ordered rectangle.
  for (const CropRow& r : crops) {
    ASSERT_TRUE(doc.startCropResize(r.grab, 2)) << r.grab.x << "," << r.grab.y;
    ASSERT_TRUE(doc.release(r.to, r.shift));
    EXPECT_EQ(doc.crop(), r.after) << r.grab.x << "," << r.grab.y;
    ASSERT_TRUE(doc.undo());
    EXPECT_EQ(doc.crop(), (PixelRect{10, 20, 50, 45}));
  }
}

TEST(MarkupDocument, DeliveryIsTheCropRectangleOfTheRenderedPicture) {
  Image picture(90, 70, 8);
  PatternPainter painter;
  Document doc(picture.view(), &painter);
  ASSERT_TRUE(draw(doc, Tool::kEllipse, {5, 5}, {80, 60}));
  ASSERT_TRUE(draw(doc, Tool::kStep, {40, 30}, {40, 30}));
  const std::vector<uint8_t> full = rendered(doc);
  // With no crop, delivery is the whole rendered picture.
  Picture whole = doc.deliver();
  EXPECT_EQ(whole.width, 90);
  EXPECT_EQ(whole.bgra, full);
  struct Row {
    PixelRect asked;
    std::optional<PixelRect> kept;
  } rows[] = {{{10, 20, 50, 45}, PixelRect{10, 20, 50, 45}},
              {{-30, 60, 30, 200}, PixelRect{0, 60, 30, 70}},
              {{95, 0, 120, 70}, std::nullopt},
              {{0, 0, 90, 70}, PixelRect{0, 0, 90, 70}}};
  // Each asked crop is clipped to the picture. One lying wholly outside, from 95 to 120 on a
  // picture 90 wide, leaves no crop, and delivery falls back to the whole picture. Every delivered
  // row must equal the matching row of the full render.
  for (const Row& r : rows) {
    doc.setCrop(r.asked);
    EXPECT_EQ(doc.crop(), r.kept);
    const PixelRect c = r.kept.value_or(PixelRect{0, 0, 90, 70});
    const Picture out = doc.deliver();
    ASSERT_EQ(out.width, c.width());
    ASSERT_EQ(out.height, c.height());
    for (int y = 0; y < c.height(); ++y)
      ASSERT_EQ(0, std::memcmp(&out.bgra[std::size_t(y) * c.width() * 4],
                               &full[(std::size_t(y + c.top) * 90 + c.left) * 4], std::size_t(c.width()) * 4))
          << "row " << y;
  }
}

// A random mark, reaching outside the picture now and then, now and then very far.
Mark randomMark(std::mt19937& random, int width, int height) {
  const Tool tools[] = {Tool::kRectangle, Tool::kHighlighter, Tool::kEllipse, Tool::kLine,    Tool::kArrow,
                        Tool::kPen,       Tool::kText,        Tool::kStep,    Tool::kPixelate};
  // One coordinate in twenty is at plus or minus kPointLimit. The rest reach 30 past each side,
  // e.g. size 100 gives -30 to 129.
  auto coordinate = [&](int size) {
    const int r = int(random() % 20);
    if (r == 0) return int(random() % 2 ? kPointLimit : -kPointLimit);
    return int(random() % uint32_t(size + 60)) - 30;
  };
  Mark m;
  m.kind = tools[random() % 9];
  m.colour = kPalette[random() % 8];
  m.width = kWidths[random() % 3];
  // Pen strokes take one to eight points, texts and steps take one, and the other tools take two
  // corners.
  const int points = m.kind == Tool::kPen                             ? 1 + int(random() % 8)
                     : m.kind == Tool::kText || m.kind == Tool::kStep ? 1
                                                                      : 2;
  for (int i = 0; i < points; ++i) m.points.push_back({coordinate(width), coordinate(height)});
  if (m.kind == Tool::kText) m.text = u"note " + std::u16string(random() % 4, u'x');
  return m;
}

// Finds the palette and width indices that match the mark so the gesture recreates it; if none
// match, the default style stays. Each later point becomes a pointer move, and release happens at
// the last point.
void build(Document& doc, const Mark& m) {
  Style style;
  for (int c = 0; c < 8; ++c)
    for (int w = 0; w < 3; ++w)
      if (kPalette[c] == m.colour && kWidths[w] == m.width) style = {c, w};
  doc.startTool(m.kind, m.points[0], style, m.text);
  for (std::size_t i = 1; i < m.points.size(); ++i) doc.movePointer(m.points[i], false);
  doc.release(m.points.back(), false);
}

TEST(MarkupDocument, RenderingAPartGivesTheSamePixelsAsRenderingAll) {
  std::mt19937 random(20261213);
  PatternPainter painter;
  for (int round = 0; round < 40; ++round) {
    const int width = 40 + int(random() % 140), height = 30 + int(random() % 100);
    Image picture(width, height, random());
    Document doc(picture.view(), &painter);
    const int marks = 1 + int(random() % 10);
    for (int i = 0; i < marks; ++i) build(doc, randomMark(random, width, height));
    const std::vector<uint8_t> full = rendered(doc);
    for (int part = 0; part < 12; ++part) {
      // Parts start up to ten pixels outside the picture and measure 1 to 60 by 1 to 50 pixels, so
      // many cross an edge.
      const int l = int(random() % uint32_t(width + 20)) - 10, t = int(random() % uint32_t(height + 20)) - 10;
      const PixelRect r{l, t, l + 1 + int(random() % 60), t + 1 + int(random() % 50)};
      SCOPED_TRACE("round " + std::to_string(round) + ", part " + std::to_string(r.left) + "," +
                   std::to_string(r.top) + " to " + std::to_string(r.right) + "," + std::to_string(r.bottom));
      // Into a view of the whole picture, as a window repaints: only the part is written.
      Image screen(width, height, 0);
      const std::vector<uint8_t> blank = screen.bgra;
      // Rendering a part into a view of the whole picture must write exactly the part's pixels and
      // leave the random fill elsewhere.
      doc.render(screen.writable(), r);
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
          const std::size_t at = (std::size_t(y) * width + x) * 4;
          ASSERT_EQ(0, std::memcmp(&screen.bgra[at], r.contains(x, y) ? &full[at] : &blank[at], 4))
              << x << "," << y;
        }
      const std::vector<uint8_t> buffer = renderFramed(doc, r);
      // Stops the round if renderFramed found a write outside the part or the picture.
      ASSERT_FALSE(HasFailure());
      const int pw = r.width() + 4;
      // Compares only the part of r inside the picture; the buffer is offset by two for the frame.
      for (int y = std::max(r.top, 0); y < std::min(r.bottom, height); ++y)
        for (int x = std::max(r.left, 0); x < std::min(r.right, width); ++x)
          ASSERT_EQ(0, std::memcmp(&buffer[(std::size_t(y - r.top + 2) * pw + (x - r.left + 2)) * 4],
                                   &full[(std::size_t(y) * width + x) * 4], 4))
              << x << "," << y;
    }
  }
}

// Every pixel that differs between two renderings lies in the changed rectangle and in one of its
// pieces.
void expectChangesHold(const Document::Changes& changed, const std::vector<uint8_t>& before,
                       const std::vector<uint8_t>& after, int width, int height, const std::string& where) {
  // Up to kMaxPieces + 1 pieces are accepted.
  ASSERT_LE(changed.pieces.size(), Document::kMaxPieces + 1) << where;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::size_t at = (std::size_t(y) * width + x) * 4;
      // Only pixels that differ must be covered; unchanged pixels may lie anywhere.
      if (std::memcmp(&after[at], &before[at], 4) == 0) continue;
      ASSERT_TRUE(changed.bounds.contains(x, y)) << where << " at " << x << "," << y;
      ASSERT_TRUE(std::any_of(changed.pieces.begin(), changed.pieces.end(),
                              [&](const PixelRect& p) { return p.contains(x, y); }))
          << where << ": no piece holds " << x << "," << y;
    }
}

TEST(MarkupDocument, PixelsOutsideTheChangedRectangleAndItsPiecesStayAsTheyWere) {
  // What a window repaints after each step, and after each pointer move while a mark is drawn or
  // moved: the changed rectangle, and its pieces, must hold every changed pixel.
  std::mt19937 random(77);
  PatternPainter painter;
  for (int round = 0; round < 40; ++round) {
    Image picture(120, 90, random());
    Document doc(picture.view(), &painter);
    std::vector<uint8_t> before = rendered(doc);
    const auto check = [&](const std::string& where) {
      // takeChanges answers and empties what changed since the last take. The render after it is
      // compared with the one before.
      const Document::Changes changed = doc.takeChanges();
      const std::vector<uint8_t> after = rendered(doc);
      expectChangesHold(changed, before, after, 120, 90, where);
      before = after;
    };
    for (int step = 0; step < 12; ++step) {
      const std::string where = "round " + std::to_string(round) + " step " + std::to_string(step);
      const int what = int(random() % 7);
      // Three choices in seven add a mark, and any choice does when there are none, so the choices
      // that index marks always find one.
      if (what <= 2 || doc.marks().empty()) {
        build(doc, randomMark(random, 120, 90));
      } else if (what == 3) {
        doc.select(random() % doc.marks().size());
        doc.deleteSelected();
      } else if (what == 4) {
        random() % 2 ? (void)doc.undo() : (void)doc.redo();
      } else if (what == 5) {
        // Drawn with the pointer, checked after every move.
        const Mark m = randomMark(random, 120, 90);
        Style style;
        for (int c = 0; c < 8; ++c)
          for (int w = 0; w < 3; ++w)
            if (kPalette[c] == m.colour && kWidths[w] == m.width) style = {c, w};
        doc.startTool(m.kind, m.points[0], style, m.text);
        for (int move = 0; move < 6; ++move) {
          // About one move in three holds shift, so constrained previews are checked too.
          doc.movePointer({int(random() % 160) - 20, int(random() % 130) - 20}, random() % 3 == 0);
          check(where + " move " + std::to_string(move));
        }
        doc.release({int(random() % 160) - 20, int(random() % 130) - 20}, false);
      } else {
        const Mark& m = doc.marks()[random() % doc.marks().size()];
        // When startMove finds nothing at the mark's first point, no move is made or checked.
        if (doc.startMove(m.points[0], 4)) {
          doc.movePointer({int(random() % 120), int(random() % 90)}, false);
          check(where + " moving");
          doc.release({int(random() % 120), int(random() % 90)}, false);
        }
      }
      check(where);
    }
  }
}

TEST(MarkupDocument, MarksFarOutsideThePictureWriteNothingThere) {
  Image picture(50, 40, 9);
  PatternPainter painter;
  Document doc(picture.view(), &painter);
  const int big = std::numeric_limits<int>::max(), small = std::numeric_limits<int>::min();
  for (Tool tool : {Tool::kRectangle, Tool::kHighlighter, Tool::kEllipse, Tool::kLine, Tool::kArrow,
                    Tool::kPen, Tool::kPixelate, Tool::kText, Tool::kStep}) {
    // Each tool is drawn once from the int minimum corner, through a far move, to the maximum, and
    // once wholly above and left of the picture.
    doc.startTool(tool, {small, small}, {0, 2}, u"far");
    doc.movePointer({big, small}, false);
    doc.release({big, big}, false);
    doc.startTool(tool, {-60, -60}, {0, 2}, u"far");
    doc.release({-5, -5}, false);
  }
  // A line from far top-left to far bottom-right crosses the picture: it shows.
  EXPECT_NE(rendered(doc), picture.bgra);
  // These parts straddle edges and a corner; renderFramed fails on any write outside the part or
  // the picture.
  for (const PixelRect& r :
       {PixelRect{-10, -10, 60, 50}, PixelRect{-5, 20, 25, 45}, PixelRect{45, -3, 52, 5}})
    renderFramed(doc, r);
  for (std::size_t i = 0; i < doc.marks().size(); ++i) {
    // Bounds stay ordered, and their left edge stays at or above -(1 << 29), even for marks at the
    // int extremes.
    const PixelRect b = doc.markBounds(i);
    EXPECT_LE(b.left, b.right);
    EXPECT_GE(b.left, -(1 << 29));
  }
}

}  // namespace
}  // namespace quorvel::markup
