/*
 * Turns the window's pointer, key and toolbar input into Document calls, and keeps the chosen
 * tool, colour and width and any text being typed in place. While a Typing is held, each letter
 * cancels the document's gesture and starts a new text mark through retype; finishTyping then
 * releases or cancels that gesture, so the whole text becomes one change. Pointer moves and
 * releases are ignored while typing. Most entry points call finishTyping first, so an unfinished
 * text is committed before anything else acts. takeChanges adds to the document's changes the old
 * and new overlay rectangles, and remembers the new one in shownOverlay_.
 */
#include "markup/editor.h"

#include <utility>

namespace quorvel::markup {

namespace {

// An empty rectangle stays empty, so a missing frame adds nothing when united; {10, 10, 20, 20}
// grown by 6 is {4, 4, 26, 26}.
PixelRect grown(const PixelRect& r, int by) {
  if (r.empty()) return {};
  return {r.left - by, r.top - by, r.right + by, r.bottom + by};
}

}  // namespace

// Each field is checked on its own: {tool 99, colour 2, width 1} becomes {kRectangleTool, 2, 1}.
Choices validChoices(Choices stored) {
  const Choices defaults;
  if (stored.tool < 0 || stored.tool >= kToolCount) stored.tool = defaults.tool;
  if (stored.colour < 0 || stored.colour >= static_cast<int>(std::size(kPalette)))
    stored.colour = defaults.colour;
  if (stored.width < 0 || stored.width >= static_cast<int>(std::size(kWidths))) stored.width = defaults.width;
  return stored;
}

Editor::Editor(const ImageView& picture, const TextPainter* painter, Choices choices)
    : doc_(picture, painter), painter_(painter), choices_(validChoices(choices)) {}

// An index outside kTools is ignored. A text being typed is committed before the tool changes, so
// switching tools never drops it.
void Editor::chooseTool(int index) {
  if (index < 0 || index >= kToolCount) return;
  finishTyping();
  choices_.tool = index;
}

// While typing, the text is started again in the new colour, because it is not yet a mark of the
// document and restyle could not reach it. Otherwise only a selected mark outside a gesture is
// restyled, as one change of the history.
void Editor::chooseColour(int index) {
  if (index < 0 || index >= static_cast<int>(std::size(kPalette))) return;
  choices_.colour = index;
  if (typing_) {
    retype(typing_->text);
    return;
  }
  if (doc_.selection() && !doc_.inGesture()) doc_.restyle(*doc_.selection(), style());
}

// Same order as chooseColour: the typed text is started again, or else the selected mark is
// restyled.
void Editor::chooseWidth(int index) {
  if (index < 0 || index >= static_cast<int>(std::size(kWidths))) return;
  choices_.width = index;
  if (typing_) {
    retype(typing_->text);
    return;
  }
  if (doc_.selection() && !doc_.inGesture()) doc_.restyle(*doc_.selection(), style());
}

// With the select tool, a handle of the selected mark takes precedence over moving the topmost
// mark, so a press on a handle resizes rather than moves. Shift plays no part at the press.
void Editor::press(Point at, bool shift) {
  finishTyping();
  const std::optional<Tool> tool = kTools[choices_.tool].tool;
  if (!tool) {
    if (!doc_.startResize(at, tolerance_)) doc_.startMove(at, tolerance_);
    return;
  }
  switch (*tool) {
    case Tool::kCrop:
      // With a crop present, a press on one of its handles resizes it; any other press draws a new
      // crop rectangle.
      if (!(doc_.crop() && doc_.startCropResize(at, tolerance_))) doc_.startTool(Tool::kCrop, at, style());
      break;
    case Tool::kText:
      // The text starts where the pointer was pressed and is typed in place; nothing is added
      // until the first letter.
      doc_.select(std::nullopt);
      typing_ = Typing{limited(at), {}};
      break;
    default:
      doc_.startTool(*tool, at, style());
      break;
  }
  (void)shift;
}

// While typing, the text's gesture is not a drag, so pointer moves must not reach the document.
void Editor::move(Point at, bool shift) {
  if (!typing_) doc_.movePointer(at, shift);
}

// As in move: a release while typing would end the text's gesture with the pointer's point.
void Editor::release(Point at, bool shift) {
  if (!typing_) doc_.release(at, shift);
}

// Keys are taken in order: the typing keys, then Escape alone during a gesture, then the Ctrl
// shortcuts, then the plain keys and tool letters. A Ctrl key while typing commits the text and
// falls through, so Ctrl+Z undoes the finished text.
Editor::Command Editor::key(int virtualKey, bool ctrl) {
  if (typing_) {
    switch (virtualKey) {
      case kReturn:
        finishTyping();
        return Command::none;
      // Escape drops the text entirely: the gesture that the last letter started is cancelled, so
      // no mark remains.
      case kEscape:
        doc_.cancelGesture();
        typing_.reset();
        return Command::none;
      case kBackspace:
        if (!typing_->text.empty()) {
          std::u16string text = typing_->text;
          // For example, "a" followed by the pair D83D DE00 loses DE00 here; the high half D83D is
          // then at the end and is removed as well, leaving "a".
          text.pop_back();
          // A surrogate pair goes as one character.
          if (!text.empty() && text.back() >= 0xD800 && text.back() <= 0xDBFF) text.pop_back();
          retype(std::move(text));
        }
        return Command::none;
      default:
        if (!ctrl) return Command::none;  // letters arrive as characters
        finishTyping();
        break;
    }
  }
  // During a drag, every other key is ignored, so undo or delete cannot act on a mark under the
  // pointer.
  if (doc_.inGesture()) {
    if (virtualKey == kEscape) doc_.cancelGesture();
    return Command::none;
  }
  if (ctrl) {
    switch (virtualKey) {
      case 'Z':
        undo();
        return Command::none;
      case 'Y':
        redo();
        return Command::none;
      case 'S':
        return Command::deliver;
      case 'C':
        return Command::copy;
      default:
        return Command::none;
    }
  }
  switch (virtualKey) {
    case kReturn:
      return Command::deliver;
    case kEscape:
      // hasWork also counts a text being typed, so Escape asks before closing in that case.
      return hasWork() ? Command::confirmCancel : Command::cancel;
    case kDelete:
      deleteSelected();
      return Command::none;
    default:
      break;
  }
  // A plain key equal to a tool's letter picks that tool; the letter keys arrive as capitals.
  for (int i = 0; i < kToolCount; ++i)
    if (kTools[i].key == virtualKey) chooseTool(i);
  return Command::none;
}

void Editor::typeChar(char16_t c) {
  // Characters below space and DEL are dropped; Enter, Escape and Backspace are handled in key
  // instead.
  if (!typing_ || c < 0x20 || c == 0x7F) return;
  retype(typing_->text + c);
}

// When the text becomes empty, nothing is started after the cancel, so deleting the last letter
// leaves no mark while typing stays open.
void Editor::retype(std::u16string text) {
  // The text being typed is one gesture of the document, started again with each letter, so
  // that the finished text is one change.
  doc_.cancelGesture();
  typing_->text = std::move(text);
  if (!typing_->text.empty()) doc_.startTool(Tool::kText, typing_->at, style(), typing_->text);
}

// An empty text has no gesture to keep; otherwise the release at the typing point makes the text
// mark one change of the history.
void Editor::finishTyping() {
  if (!typing_) return;
  if (typing_->text.empty())
    doc_.cancelGesture();
  else
    doc_.release(typing_->at, false);
  typing_.reset();
}

// The text is committed first, so undo takes back the finished text rather than an earlier change.
bool Editor::undo() {
  finishTyping();
  return doc_.undo();
}

bool Editor::redo() {
  finishTyping();
  return doc_.redo();
}

bool Editor::deleteSelected() {
  finishTyping();
  return doc_.deleteSelected();
}

PixelRect Editor::selectionBox() const {
  // Hidden while the pointer draws, moves or resizes: the frame would only trail behind.
  if (typing_ || doc_.inGesture() || !doc_.selection()) return {};
  return doc_.markBounds(*doc_.selection());
}

// A text mark built like the one retype starts, measured by textBox so the frame matches what is
// drawn.
PixelRect Editor::typingBox() const {
  if (!typing_) return {};
  Mark m;
  m.kind = Tool::kText;
  m.points = {typing_->at};
  m.width = kWidths[choices_.width];
  m.text = typing_->text;
  PixelRect box = textBox(m, painter_);
  // Room for the caret before the first letter.
  if (box.width() < 2)
    box = {typing_->at.x, typing_->at.y, typing_->at.x + 2, typing_->at.y + textHeight(m.width)};
  return box;
}

// The crop frame is counted whenever a crop exists, whatever the tool, because paintOverlay always
// draws its frame.
PixelRect Editor::overlay() const {
  PixelRect r = unite(grown(selectionBox(), overlayMargin_), grown(typingBox(), overlayMargin_));
  if (doc_.crop()) r = unite(r, grown(*doc_.crop(), overlayMargin_));
  return r;
}

// When the overlay changed, the old rectangle is included so the window erases the old frame, and
// the new one so it draws the new frame.
Document::Changes Editor::takeChanges() {
  Document::Changes c = doc_.takeChanges();
  const PixelRect now = overlay();
  if (!(now == shownOverlay_)) {
    // The frames may reach a little beyond the picture, where the view shows its background.
    c.bounds = unite(unite(c.bounds, shownOverlay_), now);
    for (const PixelRect& r : {shownOverlay_, now})
      if (!r.empty()) c.pieces.push_back(r);
    shownOverlay_ = now;
  }
  return c;
}

}  // namespace quorvel::markup
