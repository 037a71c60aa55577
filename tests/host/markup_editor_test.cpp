/*
 * Checks the markup editor from keys and pointer gestures down to the document it keeps, then
 * checks the view helpers around it. The editor tests build an Editor over a small pixel buffer
 * and a painter that only measures text. They drive it with key, press, move, release and
 * typeChar, then read back its choices, document marks, selection, undo and redo results and
 * changed area. The view tests cover the picture-to-view mapping at each zoom, the toolbar layout
 * and hit testing, the translated button names and arrow-key movement within toolbar groups. Each
 * test builds its own Fixture, so no state carries over between tests.
 */
#include "markup/editor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "markup/editor_view.h"
#include "support/translate.h"

namespace quorvel::markup {
namespace {

// Measures a text as half its height per character; draws nothing.
class BoxPainter : public TextPainter {
 public:
  // Width is half the height per character, so four characters at 20 pixels measure 40 by 20; this
  // gives text boxes a size without any font.
  Point measure(std::u16string_view text, int pixelHeight) const override {
    return {int(text.size()) * pixelHeight / 2, pixelHeight};
  }
  void draw(const Canvas&, const PixelRect&, std::u16string_view, int, Colour) const override {}
};

struct Fixture {
  // 200 by 100 pixels at 4 bytes each; the row stride of 800 passed to ImageView below is 200 * 4.
  std::vector<uint8_t> pixels = std::vector<uint8_t>(200 * 100 * 4, 0x40);
  BoxPainter painter;
  // Declared after pixels and painter, so both are built before the editor takes the buffer's data
  // pointer and the painter's address.
  Editor editor{ImageView{pixels.data(), 200, 100, 800}, &painter, Choices{}};

  // One move at the midpoint, so a drag from (20, 20) to (60, 50) passes through (40, 35); the pen
  // records that as its middle point, which is why the pen's row expects three points.
  void drag(Point from, Point to, bool shift = false) {
    editor.press(from, shift);
    editor.move({(from.x + to.x) / 2, (from.y + to.y) / 2}, shift);
    editor.release(to, shift);
  }
};

// An empty inner rectangle counts as held; otherwise each of its edges must lie on or inside the
// outer one.
bool holds(const PixelRect& outer, const PixelRect& inner) {
  return inner.empty() || (outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
                           outer.bottom >= inner.bottom);
}

TEST(MarkupEditor, KeysPickToolsAndAskForCommands) {
  Fixture f;
  // Each tool's own key must pick that tool by index and ask nothing of the window.
  for (int i = 0; i < kToolCount; ++i) {
    EXPECT_EQ(f.editor.key(kTools[i].key, false), Editor::Command::none);
    EXPECT_EQ(f.editor.choices().tool, i) << kTools[i].key;
  }
  struct Row {
    int key;
    bool ctrl;
    Editor::Command expected;
  } rows[] = {
      {kReturn, false, Editor::Command::deliver}, {'S', true, Editor::Command::deliver},
      {'C', true, Editor::Command::copy},         {kEscape, false, Editor::Command::cancel},
      {'Q', false, Editor::Command::none},        {'V', true, Editor::Command::none},
  };
  // 'C' with Ctrl is copy, not the crop tool, and Ctrl+V is no command, so none of these rows
  // changes the tool left by the loop above.
  for (const Row& r : rows) EXPECT_EQ(f.editor.key(r.key, r.ctrl), r.expected) << r.key << " ctrl " << r.ctrl;
  EXPECT_EQ(f.editor.choices().tool, kToolCount - 1) << "Ctrl+V picks no tool";

  // With a mark drawn, Escape asks first; with it undone, it no longer does.
  f.editor.key('R', false);
  // 'R' picks the rectangle tool, so this drag leaves one mark, which makes Escape ask for
  // confirmation.
  f.drag({10, 10}, {50, 40});
  EXPECT_EQ(f.editor.key(kEscape, false), Editor::Command::confirmCancel);
  // Ctrl+Z removes the only mark; with the document empty again, Escape cancels at once.
  EXPECT_EQ(f.editor.key('Z', true), Editor::Command::none);
  EXPECT_TRUE(f.editor.document().marks().empty());
  EXPECT_EQ(f.editor.key(kEscape, false), Editor::Command::cancel);
  // A crop alone is work too.
  f.editor.key('C', false);
  f.drag({10, 10}, {50, 40});
  ASSERT_TRUE(f.editor.document().crop());
  EXPECT_EQ(f.editor.key(kEscape, false), Editor::Command::confirmCancel);
}

TEST(MarkupEditor, EachToolsGestureMakesItsMarkAndUndoRedoAndDeleteTakeItBack) {
  Fixture f;
  const struct {
    char key;
    Tool tool;
    std::size_t points;
  } rows[] = {{'R', Tool::kRectangle, 2}, {'H', Tool::kHighlighter, 2}, {'E', Tool::kEllipse, 2},
              {'L', Tool::kLine, 2},      {'A', Tool::kArrow, 2},       {'P', Tool::kPen, 3},
              {'N', Tool::kStep, 1},      {'X', Tool::kPixelate, 2}};
  // Counts marks as each row adds one, so the size check fails on the first tool whose drag adds
  // none.
  std::size_t count = 0;
  for (const auto& r : rows) {
    f.editor.key(r.key, false);
    f.drag({20, 20}, {60, 50});
    ASSERT_EQ(f.editor.document().marks().size(), ++count) << r.key;
    const Mark& m = f.editor.document().marks().back();
    EXPECT_EQ(m.kind, r.tool) << r.key;
    EXPECT_EQ(m.points.size(), r.points) << r.key;
    EXPECT_EQ(m.colour, kPalette[0]) << "red by default";
    EXPECT_EQ(m.width, 4) << "4 pixels by default";
  }
  // The step is placed where the pointer was released.
  EXPECT_EQ(f.editor.document().marks()[6].points[0], (Point{60, 50}));
  f.editor.key(kReturn, false);  // delivering is the window's: the document stays as it is
  EXPECT_EQ(f.editor.document().marks().size(), count);

  // Ctrl+Z all the way back, Ctrl+Y all the way forward.
  for (std::size_t i = count; i-- > 0;) {
    f.editor.key('Z', true);
    EXPECT_EQ(f.editor.document().marks().size(), i);
  }
  for (std::size_t i = 1; i <= count; ++i) {
    f.editor.key('Y', true);
    EXPECT_EQ(f.editor.document().marks().size(), i);
  }
  // The select tool takes the topmost mark under the pointer (the step); Delete removes it.
  f.editor.key('V', false);
  // A press and release at the same point selects without dragging; (60, 50) is where the step was
  // placed.
  f.editor.press({60, 50}, false);
  f.editor.release({60, 50}, false);
  ASSERT_TRUE(f.editor.document().selection());
  EXPECT_EQ(f.editor.document().marks()[*f.editor.document().selection()].kind, Tool::kStep);
  f.editor.key(kDelete, false);
  EXPECT_EQ(f.editor.document().marks().size(), count - 1);
  // Escape during a drag drops that drag only.
  f.editor.key('R', false);
  // The drag is still open while Escape arrives, so Escape ends only the drag and returns no
  // command; the release afterwards adds nothing.
  f.editor.press({5, 5}, false);
  f.editor.move({30, 30}, false);
  EXPECT_EQ(f.editor.key(kEscape, false), Editor::Command::none);
  f.editor.release({30, 30}, false);
  EXPECT_EQ(f.editor.document().marks().size(), count - 1);
}

TEST(MarkupEditor, TextIsTypedInPlaceAsOneChange) {
  Fixture f;
  // 'T' is the last tool picked here, so index 7 in the check below is its index.
  f.editor.key('T', false);
  f.editor.press({30, 20}, false);
  f.editor.release({30, 20}, false);
  EXPECT_TRUE(f.editor.typing());
  EXPECT_FALSE(f.editor.typingBox().empty()) << "the caret shows before the first letter";
  // The trailing 'x' is removed by the Backspace below, leaving "Hi!".
  for (char16_t c : std::u16string(u"Hi!x")) f.editor.typeChar(c);
  f.editor.typeChar(u'\r');  // control characters are not text
  // While typing, 'X' is taken as a letter, so the tool stays the text tool rather than switching
  // to pixelate.
  EXPECT_EQ(f.editor.key('X', false), Editor::Command::none) << "letters typed pick no tool";
  EXPECT_EQ(f.editor.choices().tool, 7);
  f.editor.key(kBackspace, false);
  EXPECT_EQ(f.editor.key(kReturn, false), Editor::Command::none) << "Enter ends the text, not the editor";
  EXPECT_FALSE(f.editor.typing());
  ASSERT_EQ(f.editor.document().marks().size(), 1u);
  EXPECT_EQ(f.editor.document().marks()[0].text, u"Hi!");
  EXPECT_EQ(f.editor.document().marks()[0].points[0], (Point{30, 20}));
  // undo returns true when it took something back and false when there is nothing left to undo.
  EXPECT_TRUE(f.editor.undo());
  EXPECT_TRUE(f.editor.document().marks().empty()) << "one undo takes the whole text";
  EXPECT_FALSE(f.editor.undo());

  // Escape drops the text being typed; a text with no letter leaves nothing.
  struct Row {
    const char16_t* typed;
    int endKey;
    std::size_t marks;
  } rows[] = {{u"abc", kEscape, 0}, {u"", kReturn, 0}, {u"ok", 'Z', 1}};
  for (const Row& r : rows) {
    Fixture g;
    g.editor.key('T', false);
    // Only a press: typing starts without a release here.
    g.editor.press({10, 10}, false);
    for (const char16_t* c = r.typed; *c; ++c) g.editor.typeChar(*c);
    // Ctrl is held only for the 'Z' row, which makes it Ctrl+Z.
    g.editor.key(r.endKey, r.endKey == 'Z');
    // Ctrl+Z ends the text and then undoes it: nothing, then redo brings it back.
    if (r.endKey == 'Z') {
      EXPECT_TRUE(g.editor.document().marks().empty());
      g.editor.redo();
    }
    EXPECT_FALSE(g.editor.typing());
    EXPECT_EQ(g.editor.document().marks().size(), r.marks) << int(r.endKey);
  }
}

TEST(MarkupEditor, ColourAndWidthRestyleTheSelectionAndTheChangedPartCoversTheFrames) {
  Fixture f;
  // Empties the changed area, so the next call reports only what the drag repaints.
  f.editor.takeChanged();
  f.drag({20, 20}, {60, 50});
  const PixelRect drawn = f.editor.takeChanged();
  // The drawn area must at least cover the rectangle dragged from (20, 20) to (60, 50).
  EXPECT_TRUE(holds(drawn, {20, 20, 60, 50}));
  EXPECT_FALSE(f.editor.selectionBox().empty());
  EXPECT_TRUE(holds(drawn, f.editor.selectionBox())) << "the new mark is selected, its frame shown";
  // No frame while the pointer moves the mark; the part shown again at the release brings it
  // back (here where it was: the mark went back to its place, which is no change).
  f.editor.key('V', false);
  f.editor.press({20, 20}, false);
  // Moving (20, 20) to (25, 25) and then releasing at (20, 20) leaves the mark where it was.
  f.editor.move({25, 25}, false);
  EXPECT_TRUE(f.editor.selectionBox().empty());
  f.editor.takeChanged();
  f.editor.release({20, 20}, false);
  EXPECT_EQ(f.editor.document().marks()[0].points[0], (Point{20, 20}));
  EXPECT_TRUE(holds(f.editor.takeChanged(), f.editor.selectionBox()));
  // Colour index 4 and width index 2 go to the selected mark, each as its own undoable change.
  f.editor.chooseColour(4);
  f.editor.chooseWidth(2);
  const Mark& m = f.editor.document().marks()[0];
  EXPECT_EQ(m.colour, kPalette[4]);
  EXPECT_EQ(m.width, kWidths[2]);
  // Undo takes back only the width change, so the colour set before it stays.
  EXPECT_TRUE(f.editor.undo());
  EXPECT_EQ(f.editor.document().marks()[0].colour, kPalette[4]) << "each restyle is its own change";
  // Moving the mark repaints where its frame was and where it is.
  f.editor.takeChanged();
  f.editor.key('V', false);
  const PixelRect before = f.editor.selectionBox();
  // This drag moves the mark by (50, 30), so the changed area must cover both the old frame and
  // the new one.
  f.drag({20, 30}, {70, 60});
  const PixelRect after = f.editor.selectionBox();
  const PixelRect changed = f.editor.takeChanged();
  EXPECT_TRUE(holds(changed, before) && holds(changed, after)) << "both frames";
  EXPECT_TRUE(f.editor.takeChanged().empty()) << "nothing more until something changes";

  // Stored choices outside their lists fall back one by one.
  EXPECT_EQ(validChoices({99, 3, 2}), (Choices{kRectangleTool, 3, 2}));
  EXPECT_EQ(validChoices({0, -1, 2}), (Choices{0, 0, 2}));
  EXPECT_EQ(validChoices({10, 7, 3}), (Choices{10, 7, 1}));
}

TEST(MarkupEditorView, PicturePointsAndViewPixelsAtEveryZoom) {
  for (int zoom : kZoomSteps) {
    // A 1000 by 800 picture in a 300 by 200 view; the scroll is set after construction and clamped
    // for each zoom.
    ViewMap v{1000, 800, 300, 200, zoom, 0, 0};
    v.scrollX = 37;
    v.scrollY = 11;
    v.clampScroll();
    for (const Point p : {Point{0, 0}, Point{123, 45}, Point{999, 799}}) {
      const PixelRect shown = v.toView({p.x, p.y, p.x + 1, p.y + 1});
      // At 400 % one picture point takes 4 view pixels; below 100 % it still takes at least one.
      EXPECT_EQ(shown.width(), std::max(1, zoom / 100)) << zoom;
      // A view pixel shows one picture point from 100 % on, several below.
      const Point first = v.toPicture(shown.left, shown.top);
      // At 25 % one view pixel covers 100 / 25 = 4 picture points, so p must fall within the
      // 4-point run that starts at first.
      const int per = std::max(1, 100 / zoom);
      EXPECT_TRUE(first.x <= p.x && p.x < first.x + per && first.y <= p.y && p.y < first.y + per) << zoom;
      EXPECT_EQ(v.toPicture(shown.right - 1, shown.bottom - 1), first) << zoom;
    }
    // A view x one pixel left of the scrolled origin maps to a negative picture x, not clamped to
    // 0.
    EXPECT_LT(v.toPicture(-1 - v.scrollX, 0).x, 0) << "left of the picture";
  }
  // The scroll stays where the picture fills the view, at 0 where the picture is smaller.
  ViewMap v{1000, 800, 300, 200, 100, 5000, -5};
  // At 100 % the largest scroll is 1000 - 300 = 700, so 5000 becomes 700 and -5 becomes 0.
  v.clampScroll();
  EXPECT_EQ(v.scrollX, 700);
  EXPECT_EQ(v.scrollY, 0);
  ViewMap small{100, 80, 300, 200, 100, 40, 40};
  // The picture of 100 by 80 is smaller than the view, so both scrolls become 0.
  small.clampScroll();
  EXPECT_EQ(small.scrollX, 0);
  EXPECT_EQ(small.scrollY, 0);

  // Zooming keeps the point under the pointer, up to the last step.
  ViewMap z{1000, 800, 300, 200, 100, 100, 50};
  const Point under = z.toPicture(150, 100);
  // Steps from 100 % to 200 %, adjusting the scroll so view point (150, 100) still shows the same
  // picture point.
  EXPECT_TRUE(z.zoomBy(1, 150, 100));
  EXPECT_EQ(z.zoom, 200);
  EXPECT_EQ(z.toPicture(150, 100), under);
  EXPECT_TRUE(z.zoomBy(1, 150, 100));
  // 100 to 200 to 400 %; a further step fails and returns false.
  EXPECT_FALSE(z.zoomBy(1, 150, 100)) << "400 % is the last step";
  // Four steps down from 400 % stop at 25 %, where the picture is 1000 * 0.25 = 250 wide, narrower
  // than the 300-wide view, so the scroll is 0.
  EXPECT_TRUE(z.zoomBy(-4, 0, 0));
  EXPECT_EQ(z.zoom, 25);
  EXPECT_EQ(z.scrollX, 0) << "a quarter of the picture fits the view";
}

TEST(MarkupEditorView, ToolbarHoldsEveryButtonOnceWithoutOverlap) {
  const auto buttons = toolbarLayout(24, 4, 70);
  // One counter per button kind; the kinds run tool, colour, width, then undo through cancel,
  // seven in all.
  int counts[7] = {};
  for (const ToolbarButton& b : buttons) ++counts[b.kind];
  EXPECT_EQ(counts[ToolbarButton::tool], kToolCount);
  EXPECT_EQ(counts[ToolbarButton::colour], 8);
  EXPECT_EQ(counts[ToolbarButton::width], 3);
  for (int k = ToolbarButton::undo; k <= ToolbarButton::cancel; ++k) EXPECT_EQ(counts[k], 1) << k;
  for (std::size_t i = 1; i < buttons.size(); ++i) {
    // Rectangles are right-exclusive, so each left edge must reach at least the previous right
    // edge: no overlap.
    EXPECT_GT(buttons[i].rect.left, buttons[i - 1].rect.right - 1) << i;
    EXPECT_EQ(buttons[i].rect.top, 4);
    // Buttons of 24 pixels with a margin of 4 run from 4 to 28, and toolbarHeight adds the margin
    // on both sides: 24 + 2 * 4 = 32.
    EXPECT_EQ(buttons[i].rect.bottom, 28);
    // Every point of a button finds that button, the gaps none.
    EXPECT_EQ(buttonAt(buttons, buttons[i].rect.left, 4), &buttons[i]);
    EXPECT_EQ(buttonAt(buttons, buttons[i].rect.right - 1, 27), &buttons[i]);
    // The pixel just left of each button must hit nothing, so adjacent buttons always have a gap
    // between them.
    EXPECT_EQ(buttonAt(buttons, buttons[i].rect.left - 1, 10), nullptr);
  }
  EXPECT_EQ(buttons.back().kind, ToolbarButton::cancel);
  EXPECT_EQ(buttons.back().rect.width(), 70);
  EXPECT_EQ(toolbarHeight(24, 4), 32);
}

// The shipped translation table, installed for one test.
class MarkupToolbarNames : public ::testing::Test {
 protected:
  void SetUp() override {
    // QV_SOURCE_DIR comes from the build; binary mode keeps the bytes exactly as stored for the
    // parser.
    std::ifstream in(QV_SOURCE_DIR "/resources/translate.txt", std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    ASSERT_FALSE(bytes.empty()) << "cannot read resources/translate.txt";
    // Installs the table for the whole process; TearDown clears it so later tests run without
    // translation.
    installTranslationTable(TranslationTable::parse(bytes));
  }
  void TearDown() override { clearTranslation(); }
};

TEST_F(MarkupToolbarNames, EveryButtonIsNamedInEveryLanguageWithItsKey) {
  const auto buttons = toolbarLayout(24, 4, 70);
  for (const char16_t* language : {u"ko", u"en", u"ja", u"zh", u"ru", u"fr", u"it"}) {
    setCurrentLanguage(language);
    std::set<std::u16string> names;
    for (const ToolbarButton& b : buttons) {
      const std::u16string name = buttonName(b.kind, b.index);
      EXPECT_FALSE(name.empty()) << b.kind << " " << b.index;
      // Each language has a text of its own for every button (not the Korean one, but in Korean).
      const std::u16string korean = buttonText(b.kind, b.index);
      if (std::u16string_view(language) != u"ko")
        EXPECT_NE(name.substr(0, korean.size()), korean) << b.kind << " " << b.index;
      else
        EXPECT_EQ(name.substr(0, korean.size()), korean);
      names.insert(name);
    }
    // A set drops duplicates, so equal sizes mean every button name in this language is distinct.
    EXPECT_EQ(names.size(), buttons.size()) << "no two buttons share a name";
  }

  setCurrentLanguage(u"en");
  const struct {
    ToolbarButton::Kind kind;
    int index;
    const char16_t* name;
  } english[] = {
      {ToolbarButton::tool, 0, u"Select (V)"},
      {ToolbarButton::tool, kRectangleTool, u"Rectangle (R)"},
      {ToolbarButton::tool, 8, u"Step number (N)"},
      {ToolbarButton::tool, kToolCount - 1, u"Crop (C)"},
      {ToolbarButton::colour, 0, u"Red"},
      {ToolbarButton::colour, 7, u"White"},
      {ToolbarButton::width, 0, u"Thin line (2 px)"},
      {ToolbarButton::width, 2, u"Thick line (8 px)"},
      {ToolbarButton::undo, 0, u"Undo (Ctrl+Z)"},
      {ToolbarButton::redo, 0, u"Redo (Ctrl+Y)"},
      {ToolbarButton::deliver, 0, u"Deliver (Enter)"},
      {ToolbarButton::cancel, 0, u"Cancel (Esc)"},
  };
  for (const auto& e : english) EXPECT_EQ(buttonName(e.kind, e.index), e.name);
  // Every tool's name ends in the key that picks it.
  for (int i = 0; i < kToolCount; ++i) {
    const std::u16string name = buttonName(ToolbarButton::tool, i);
    // Every tool's English name ends in the four characters " (K)", where K is the tool's key.
    EXPECT_EQ(name.substr(name.size() - 4), std::u16string(u" (") + char16_t(kTools[i].key) + u")");
  }
  setCurrentLanguage(u"ko");
  EXPECT_EQ(buttonName(ToolbarButton::tool, kRectangleTool), u"사각형 (R)");
  EXPECT_EQ(buttonName(ToolbarButton::width, 1), u"보통 선 (4 px)");
  // kToolCount is one past the last tool, so the lookup finds nothing and gives an empty name.
  EXPECT_EQ(buttonName(ToolbarButton::tool, kToolCount), u"") << "outside the list: no name";
}

TEST(MarkupEditorView, ArrowsMoveWithinAGroupAndWrap) {
  const auto buttons = toolbarLayout(24, 4, 70);
  // Returns buttons.size() when no button matches; neighbourInGroup takes that same value as "no
  // button".
  const auto indexOf = [&](ToolbarButton::Kind kind, int index) {
    for (std::size_t i = 0; i < buttons.size(); ++i)
      if (buttons[i].kind == kind && buttons[i].index == index) return i;
    return buttons.size();
  };
  const struct {
    ToolbarButton::Kind kind;
    int index, step;
    ToolbarButton::Kind toKind;
    int toIndex;
  } cases[] = {
      {ToolbarButton::tool, 0, 1, ToolbarButton::tool, 1},
      {ToolbarButton::tool, 0, -1, ToolbarButton::tool, kToolCount - 1},
      {ToolbarButton::tool, kToolCount - 1, 1, ToolbarButton::tool, 0},
      {ToolbarButton::colour, 0, -1, ToolbarButton::colour, 7},
      {ToolbarButton::colour, 7, 1, ToolbarButton::colour, 0},
      {ToolbarButton::width, 2, 1, ToolbarButton::width, 0},
      {ToolbarButton::width, 1, -1, ToolbarButton::width, 0},
      {ToolbarButton::undo, 0, 1, ToolbarButton::redo, 0},
      {ToolbarButton::redo, 0, 1, ToolbarButton::undo, 0},
      {ToolbarButton::deliver, 0, -1, ToolbarButton::cancel, 0},
      {ToolbarButton::cancel, 0, 1, ToolbarButton::deliver, 0},
  };
  // Steps move within a group and wrap at its ends: tool 0 back one lands on the last tool, and
  // undo forward one lands on redo and then back on undo.
  for (const auto& c : cases)
    EXPECT_EQ(neighbourInGroup(buttons, indexOf(c.kind, c.index), c.step), indexOf(c.toKind, c.toIndex))
        << c.kind << " " << c.index << " " << c.step;
  // Starting from no button, a step stays at no button.
  EXPECT_EQ(neighbourInGroup(buttons, buttons.size(), 1), buttons.size()) << "no button: stays";
}

}  // namespace
}  // namespace quorvel::markup
