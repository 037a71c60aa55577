#pragma once
// What the mark-up editor's window does with the user's input, apart from the window itself: the
// chosen tool, colour and width, the pointer's gestures for each tool, the keys, the text being
// typed in place, and the parts of the picture to show again. The window turns its messages into
// these calls (pointer positions already in picture points) and paints what takeChanged names.
#include <cstddef>
#include <optional>
#include <string>

#include "markup/document.h"

namespace quorvel::markup {

// The tools in the toolbar's order, with the key that picks each one.
struct ToolEntry {
  char key;
  std::optional<Tool> tool;  // none: select, move, resize and delete marks
};
inline constexpr ToolEntry kTools[] = {
    {'V', std::nullopt}, {'R', Tool::kRectangle}, {'H', Tool::kHighlighter}, {'E', Tool::kEllipse},
    {'L', Tool::kLine},  {'A', Tool::kArrow},     {'P', Tool::kPen},         {'T', Tool::kText},
    {'N', Tool::kStep},  {'X', Tool::kPixelate},  {'C', Tool::kCrop},
};
inline constexpr int kToolCount = static_cast<int>(std::size(kTools));
inline constexpr int kSelectTool = 0;
inline constexpr int kRectangleTool = 1;

// The keys the editor knows, by their Windows virtual-key values (letters are their capitals).
enum Key : int { kBackspace = 0x08, kReturn = 0x0D, kEscape = 0x1B, kDelete = 0x2E };

// The tool, colour and width last used: indices into kTools, kPalette and kWidths.
struct Choices {
  int tool = kRectangleTool;
  int colour = 0;
  int width = 1;
  friend bool operator==(const Choices&, const Choices&) = default;
};
// Stored choices outside their lists become the defaults, one by one.
Choices validChoices(Choices stored);

class Editor {
 public:
  // What a key asks of the window beyond the document.
  enum class Command {
    none,
    deliver,        // Enter, Ctrl+S: deliver the picture and close
    copy,           // Ctrl+C: the picture to deliver onto the clipboard, the editor stays
    cancel,         // Escape with nothing drawn: close, deliver nothing
    confirmCancel,  // Escape with marks or a crop: ask first, then close without delivering
  };

  // Takes a copy of the picture; the painter (may be null) must outlive the editor.
  Editor(const ImageView& picture, const TextPainter* painter, Choices choices);

  const Document& document() const { return doc_; }
  const Choices& choices() const { return choices_; }
  // Picking a colour or width also restyles the selected mark, as one change.
  void chooseTool(int index);
  void chooseColour(int index);
  void chooseWidth(int index);
  // How near, in picture points, the pointer must come to a line or a handle to take it.
  void setTolerance(int points) { tolerance_ = points < 1 ? 1 : points; }

  // The pointer: a press of the left button, moves while it is held, its release.
  void press(Point at, bool shift);
  void move(Point at, bool shift);
  void release(Point at, bool shift);
  bool inGesture() const { return doc_.inGesture() && !typing_; }

  // A key pressed (its virtual-key value, Ctrl held), and a character typed.
  Command key(int virtualKey, bool ctrl);
  void typeChar(char16_t c);
  bool typing() const { return typing_.has_value(); }
  // Ends the text being typed: kept when it has any letter. The window calls it before it delivers.
  void finishTyping();

  bool undo();
  bool redo();
  bool deleteSelected();
  // Whether closing without delivering would lose work.
  bool hasWork() const { return !doc_.marks().empty() || doc_.crop().has_value() || typing_; }

  // The part of the view to show again, in picture points: what the document changed (within the
  // picture), and where the selection's frame, the crop's frame or the typing box were or are now
  // (grown by the overlay margin, so a little beyond the picture at its edges).
  Document::Changes takeChanges();
  PixelRect takeChanged() { return takeChanges().bounds; }
  // Drawn over the picture: the selected mark's box (none in the middle of a gesture), the box of
  // the text being typed.
  PixelRect selectionBox() const;
  PixelRect typingBox() const;
  void setOverlayMargin(int points) { overlayMargin_ = points; }

 private:
  struct Typing {
    Point at;
    std::u16string text;
  };
  Style style() const { return {choices_.colour, choices_.width}; }
  void retype(std::u16string text);
  PixelRect overlay() const;

  Document doc_;
  const TextPainter* painter_;
  Choices choices_;
  int tolerance_ = 4;
  int overlayMargin_ = 6;
  std::optional<Typing> typing_;
  PixelRect shownOverlay_;
};

}  // namespace quorvel::markup
