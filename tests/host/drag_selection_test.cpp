/*
 * Checks the selection helpers an overlay drag relies on. spannedRect turns the press and current
 * points into an ordered rectangle clipped to the overlay, selectsNothing flags zero-width or
 * zero-height results, and toVirtualScreen shifts overlay coordinates by the virtual screen's
 * corner. selectionChange must return at most four strips covering exactly the pixels in one
 * selection only. moveSelection must update a dimmed picture in place to equal a fresh dim::render
 * of the new selection, changing pixels only inside the strips it returns.
 */
#include "capture/drag_selection.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "capture/dim.h"

namespace quorvel {
namespace {

std::string str(const PixelRect& r) {
  return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) + ", " +
         std::to_string(r.bottom) + ")";
}

constexpr PixelRect kOverlay{0, 0, 1920, 1080};

TEST(DragSelection, EveryDirectionOfADragSpansTheSameSelection) {
  const PixelRect expected{100, 50, 300, 250};
  // The same two opposite corners in all four orders; spannedRect must sort them so left < right
  // and top < bottom, giving the same 200 x 200 rectangle each time.
  const PixelPoint corners[][2] = {
      {{100, 50}, {300, 250}},  // down and to the right
      {{300, 250}, {100, 50}},  // up and to the left
      {{300, 50}, {100, 250}},  // down and to the left
      {{100, 250}, {300, 50}},  // up and to the right
  };
  for (const auto& c : corners)
    EXPECT_EQ(spannedRect(c[0], c[1], kOverlay), expected)
        << "from (" << c[0].x << ", " << c[0].y << ") to (" << c[1].x << ", " << c[1].y << ")";
}

TEST(DragSelection, ClicksAndStraightDragsSelectNothing) {
  struct Row {
    const char* name;
    PixelPoint press, current;
    // Whether selectsNothing should be true: a zero width or height is nothing, while {40, 40} to
    // {41, 41} spans one pixel and counts as a selection.
    bool nothing;
  } rows[] = {
      {"a click", {40, 40}, {40, 40}, true},        {"straight across", {40, 40}, {400, 40}, true},
      {"straight down", {40, 40}, {40, 400}, true}, {"straight up and left", {400, 400}, {10, 400}, true},
      {"one pixel", {40, 40}, {41, 41}, false},     {"a rectangle", {40, 40}, {10, 90}, false},
  };
  for (const Row& r : rows)
    EXPECT_EQ(selectsNothing(spannedRect(r.press, r.current, kOverlay)), r.nothing) << r.name;
}

TEST(DragSelection, PointsBeyondTheOverlayAreClippedToIt) {
  // The captured mouse reports points past the edges (client coordinates are 16-bit signed).
  EXPECT_EQ(spannedRect({100, 100}, {-30, -40}, kOverlay), (PixelRect{0, 0, 100, 100}));
  EXPECT_EQ(spannedRect({100, 100}, {5000, 3000}, kOverlay), (PixelRect{100, 100, 1920, 1080}));
  // Both x values clip to 0, leaving a zero-width rectangle.
  EXPECT_TRUE(selectsNothing(spannedRect({0, 100}, {-50, 300}, kOverlay))) << "all of it left of the overlay";
}

TEST(DragSelection, TheVirtualScreensCornerMovesTheSelectionOntoTheScreen) {
  // Overlay client coordinates start at the virtual screen's top-left corner, which lies left of
  // or above the primary monitor's (0, 0) when a monitor is placed there.
  struct Row {
    const char* layout;
    PixelPoint corner;
    PixelRect expected;
  } rows[] = {
      {"one monitor", {0, 0}, {100, 50, 300, 250}},
      {"a monitor left of the primary", {-1920, 0}, {-1820, 50, -1620, 250}},
      {"a monitor above the primary", {0, -1080}, {100, -1030, 300, -830}},
      {"monitors left of and above it", {-2560, -1440}, {-2460, -1390, -2260, -1190}},
      {"the primary left of a monitor", {0, 0}, {100, 50, 300, 250}},
  };
  for (const Row& r : rows) {
    // The corner is added to every edge, so with {-1920, 0} the left 100 becomes -1820; a monitor
    // right of the primary leaves the corner at (0, 0).
    const PixelRect screen = toVirtualScreen({100, 50, 300, 250}, r.corner);
    EXPECT_EQ(screen, r.expected) << r.layout << ": " << str(screen);
    EXPECT_EQ(screen.width(), 200) << r.layout;
    EXPECT_EQ(screen.height(), 200) << r.layout;
  }
  // The overlay's top-left pixel is the virtual screen's.
  EXPECT_EQ(toVirtualScreen({0, 0, 1, 1}, {-1920, -200}), (PixelRect{-1920, -200, -1919, -199}));
}

// Old and new selections of a drag and of other changes, on a 64 x 48 picture.
struct Change {
  const char* name;
  PixelRect before, after;
};
// The rows include touching, nested and disjoint pairs, empty and one-pixel-wide rectangles, and
// one reaching past the picture's edges, so strips must handle clipping and degenerate input.
const Change kChanges[] = {
    {"grow down-right", {10, 10, 30, 20}, {10, 10, 33, 24}},
    {"grow up-left", {10, 10, 30, 20}, {7, 6, 30, 20}},
    {"shrink", {10, 10, 30, 20}, {10, 10, 26, 17}},
    {"grow across, shrink down", {10, 10, 30, 20}, {10, 10, 35, 15}},
    {"cross over the press point", {20, 20, 30, 30}, {14, 13, 20, 20}},
    {"a cross", {10, 20, 50, 26}, {25, 5, 31, 40}},
    {"one inside the other", {10, 10, 50, 40}, {20, 20, 30, 30}},
    {"jump apart", {2, 2, 12, 12}, {40, 30, 60, 45}},
    {"side by side, touching", {2, 10, 20, 30}, {20, 15, 40, 25}},
    {"above one another, touching", {10, 2, 30, 20}, {15, 20, 25, 40}},
    {"empty to something", {}, {5, 6, 25, 26}},
    {"something to empty", {5, 6, 25, 26}, {}},
    {"a line to something", {5, 6, 5, 26}, {5, 6, 25, 26}},
    {"something to a line", {5, 6, 25, 26}, {5, 6, 25, 6}},
    {"unchanged", {5, 6, 25, 26}, {5, 6, 25, 26}},
    {"nothing to nothing", {}, {}},
    {"the whole picture", {0, 0, 1, 1}, {0, 0, 64, 48}},
    {"from the whole picture", {0, 0, 64, 48}, {63, 47, 64, 48}},
    {"along the right and bottom edges", {50, 40, 64, 48}, {40, 30, 64, 48}},
    {"past the edges", {50, 40, 70, 60}, {-5, -5, 10, 10}},
};

// Returns 0 for an empty rectangle without asking contains, and 0 or 1 otherwise so the result can
// be combined with XOR.
int inside(const PixelRect& r, int x, int y) {
  return r.empty() ? 0 : r.contains(x, y);
}

TEST(DragSelection, ChangeStripsAreExactlyThePixelsInOneSelectionOnly) {
  for (const Change& c : kChanges) {
    const Strips strips = selectionChange(c.before, c.after);
    ASSERT_LE(strips.count, 4) << c.name;
    // The scan runs from -10 to 79 across and -10 to 69 down, past the picture and past the
    // largest rectangle in kChanges, so stray strip pixels outside the picture are caught too.
    for (int y = -10; y < 70; ++y)
      for (int x = -10; x < 80; ++x) {
        int covered = 0;
        for (const PixelRect& s : strips) covered += s.contains(x, y);
        // Each pixel must be covered once when it lies in exactly one selection and never
        // otherwise, which rules out overlapping strips and strips over pixels that both or
        // neither selection holds.
        ASSERT_EQ(covered, inside(c.before, x, y) ^ inside(c.after, x, y))
            << c.name << " at (" << x << ", " << y << "): covered " << covered << " times";
      }
  }
}

// A 4-byte-per-pixel picture with packed rows, stride width * 4; view and writable both point at
// the same bytes.
struct Picture {
  int width, height;
  std::vector<uint8_t> bytes;
  Picture(int w, int h) : width(w), height(h), bytes(std::size_t(w) * h * 4) {}
  ImageView view() const { return {bytes.data(), width, height, width * 4}; }
  WritableImageView writable() { return {bytes.data(), width, height, width * 4}; }
};

TEST(DragSelection, MovingTheSelectionGivesTheSamePictureAsRebuildingIt) {
  std::mt19937 random(17);
  Picture frozen(64, 48);
  for (auto& b : frozen.bytes) b = uint8_t(random());
  const PixelRect all{0, 0, 64, 48};
  for (const Change& c : kChanges) {
    Picture display(64, 48), rebuilt(64, 48);
    dim::render(frozen.view(), display.writable(), c.before, all);
    // Copied before the move so the pixels moveSelection changed can be found afterwards.
    const Picture old = display;
    const Strips changed = moveSelection(frozen.view(), display.writable(), c.before, c.after);
    dim::render(frozen.view(), rebuilt.writable(), c.after, all);
    EXPECT_EQ(display.bytes, rebuilt.bytes) << c.name;
    // What changed lies in the strips returned, and those lie in the picture: copying them to
    // the window is enough.
    for (const PixelRect& s : changed) EXPECT_EQ(intersection(s, all), s) << c.name << " " << str(s);
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x) {
        // Byte offset of pixel (x, y); for (3, 2) it is (2 * 64 + 3) * 4 = 524.
        const std::size_t i = (std::size_t(y) * 64 + x) * 4;
        if (std::equal(old.bytes.begin() + long(i), old.bytes.begin() + long(i + 4),
                       display.bytes.begin() + long(i)))
          continue;
        // A pixel that changed must lie in some strip; strips may also hold unchanged pixels.
        bool reported = false;
        for (const PixelRect& s : changed) reported = reported || s.contains(x, y);
        EXPECT_TRUE(reported) << c.name << ": (" << x << ", " << y << ") changed outside the strips";
      }
  }
}

// Runs 200 successive moves from one press point, comparing the incrementally updated picture with
// a fresh render after every step so an error cannot build up across steps unseen.
TEST(DragSelection, AWholeDragKeepsThePictureRight) {
  // Small and large steps from one press point in every direction, crossing it several times.
  std::mt19937 random(23);
  Picture frozen(64, 48);
  for (auto& b : frozen.bytes) b = uint8_t(random());
  Picture display(64, 48), rebuilt(64, 48);
  const PixelRect all{0, 0, 64, 48};
  // The display starts as the render with an empty selection, matching the default-constructed
  // selection below.
  dim::render(frozen.view(), display.writable(), {}, all);
  const PixelPoint press{30, 20};
  PixelRect selection;
  for (int step = 0; step < 200; ++step) {
    // x runs over -8 to 71 and y over -8 to 55, so points fall outside the 64 x 48 picture on
    // every side and spannedRect must clip them.
    const PixelPoint point{int(random() % 80) - 8, int(random() % 64) - 8};
    const PixelRect next = spannedRect(press, point, all);
    moveSelection(frozen.view(), display.writable(), selection, next);
    selection = next;
    dim::render(frozen.view(), rebuilt.writable(), selection, all);
    ASSERT_EQ(display.bytes, rebuilt.bytes) << "step " << step << " to " << str(selection);
  }
}

}  // namespace
}  // namespace quorvel
