#pragma once
// The marks a user draws over a capture before it is delivered: what each one is, where its pixels
// are, how it is hit, moved and resized. Coordinates are the picture's, with integer points on the
// corners between pixels (see markup/raster.h).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "markup/raster.h"
#include "support/image_view.h"

namespace quorvel::markup {

enum class Tool {
  kRectangle,    // an outline, inside the dragged box
  kHighlighter,  // the box filled with translucent yellow
  kEllipse,      // an outline, inside the dragged box
  kLine,
  kArrow,  // a line with a filled head at its end
  kPen,    // a free-hand stroke
  kText,
  kStep,      // a filled circle holding its number: 1, 2, 3... in the order the steps were placed
  kPixelate,  // the box in blocks of one colour
  kCrop,      // not a mark: the part of the picture that is delivered
};

struct Point {
  int x = 0, y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

// The eight colours to pick from; the first, pure red, is the default.
constexpr Colour kPalette[8] = {{255, 0, 0},   {255, 128, 0}, {255, 221, 0}, {0, 170, 0},
                                {0, 102, 255}, {153, 0, 204}, {0, 0, 0},     {255, 255, 255}};
// The three line widths in pixels; the middle one is the default.
constexpr int kWidths[3] = {2, 4, 8};

// The highlighter's colour and opacity, whatever colour is picked: a marker's yellow at half
// opacity, which leaves black text beneath it readable.
constexpr Colour kHighlighterColour{255, 255, 0};
constexpr int kHighlighterAlpha = 128;

struct Style {
  int colour = 0;  // index in kPalette
  int width = 1;   // index in kWidths
};

struct Mark {
  Tool kind = Tool::kRectangle;
  // Boxes (rectangle, highlighter, ellipse, pixelate): two opposite corners. Line and arrow: start
  // and end. Pen: the stroke's points. Text: its box's top-left corner. Step: the circle's centre.
  std::vector<Point> points;
  Colour colour = kPalette[0];
  int width = kWidths[1];
  std::u16string text;  // text marks only

  friend bool operator==(const Mark&, const Mark&) = default;
};

// Draws the glyphs of text marks and of steps' numbers: the platform's renderer fills it in.
class TextPainter {
 public:
  virtual ~TextPainter() = default;
  // The width and height of the box `text` takes at a letter height of `pixelHeight`.
  virtual Point measure(std::u16string_view text, int pixelHeight) const = 0;
  // Draws `text` centred in `box` in the colour. Writes only into the canvas, and what it writes
  // into a pixel may not depend on which part of the picture the canvas holds.
  virtual void draw(const Canvas& canvas, const PixelRect& box, std::u16string_view text, int pixelHeight,
                    Colour colour) const = 0;
};

// Shift held: a line turned to the nearest multiple of 45 degrees, its length along that direction
// kept; a box made square with the larger of its two sides, towards where the pointer is.
Point constrainAngle(Point from, Point to);
Point constrainSquare(Point from, Point to);

// The letter height of text marks, the radius of steps' circles and the length and half breadth of
// arrows' heads, for a line width.
int textHeight(int width);
int stepRadius(int width);
double arrowHeadLength(int width);
double arrowHeadHalfBreadth(int width);

// The box of a box mark, left and top inside; empty for a box with no width or height.
PixelRect markBox(const Mark& mark);
// The text mark's or step's box, given a painter to measure the text (without one, a text mark's
// box is estimated from its length).
PixelRect textBox(const Mark& mark, const TextPainter* painter);
// Every pixel the mark may write lies in this rectangle.
PixelRect markBounds(const Mark& mark, const TextPainter* painter);
// Every pixel the mark may write lies in one of these rectangles, all within markBounds: an
// outline's edges and an ellipse's ring band by band, a line's stretches along it, not the box
// they span. What a window redraws while a mark follows the pointer.
std::vector<PixelRect> markPieces(const Mark& mark, const TextPainter* painter);

// Draws the mark (not pixelation, which needs the picture: see pixelate) into the canvas.
void drawMark(const Canvas& canvas, const Mark& mark, int stepNumber, const TextPainter* painter);
// The shape of a line, arrow, pen stroke, ellipse or step, line by line (what drawMark fills).
SpanSource markSpans(const Mark& mark);

// Whether the point is on the mark, or within `tolerance` pixels of it. Outlines and lines are hit
// near their lines only; filled marks, text and steps anywhere inside.
bool hits(const Mark& mark, Point at, int tolerance, const TextPainter* painter);

// The grips that resize the mark: a box's four corners and four edge middles (clockwise from the
// top-left), a line's or arrow's two ends. Other marks are moved only.
std::vector<Point> handles(const Mark& mark);
// The mark with its handle number `handle` dragged to `to` (Shift: a line end keeps to 45 degree
// steps, a box corner keeps the box square).
Mark resized(const Mark& mark, int handle, Point to, bool shift);
Mark moved(const Mark& mark, int dx, int dy);

// Points far outside any picture are brought within this range, so that no sum overflows.
constexpr int kPointLimit = 1 << 28;
Point limited(Point p);

}  // namespace quorvel::markup
