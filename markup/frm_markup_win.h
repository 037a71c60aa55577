#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "markup/editor.h"
#include "markup/editor_view.h"
#include "markup/text_painter_win.h"
#include "ui/bitmap_win.h"
#include "ui/pixel_form_win.h"

namespace quorvel {

// The mark-up editor: a window over the work area of the monitor where the picture was taken,
// with a toolbar on top and the picture below it at 100 % (scrolled when it is larger; Ctrl+wheel
// zooms). The picture's view is a child window of class TMarkupView. The toolbar's tools, colours,
// widths and commands are owner-drawn push buttons, each named with its translated name and key
// (what screen readers read and the tooltips show), reached with Tab in reading order before the
// picture. The chrome draws in the system's colours; the picture and the marks keep their own. What the user
// draws is kept by the portable editor (markup/editor.h); the window shows the rendered picture from a bitmap
// of its own, of which each change renders and shows only the part that changed.
class TFrmMarkup : public ui::PixelForm {
 public:
  // `where`: the picture's place on the screen, which chooses the monitor.
  TFrmMarkup(ui::Component* owner, const ImageView& picture, const RECT& where);
  ~TFrmMarkup() override;

  // Shows the editor and returns once it has closed: the picture to deliver, or nothing when the
  // user cancelled. The tool, colour and width in use are stored for the next time.
  std::optional<markup::Picture> Execute();
  // The top-left corner of the delivered part within the picture (not 0, 0 after a crop).
  markup::Point deliveredOrigin() const { return origin_; }

  // Ctrl+C: the picture as it would be delivered, for the clipboard; the editor stays open.
  std::function<void(const markup::Picture&)> onCopy;

  HWND viewHandle() const { return view_; }
  // The toolbar's button windows, in reading order.
  const std::vector<HWND>& buttonHandles() const { return buttonWindows_; }

 protected:
  LRESULT handleMessage(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  static LRESULT CALLBACK viewProc(HWND, UINT, WPARAM, LPARAM) noexcept;
  static LRESULT CALLBACK buttonProc(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR) noexcept;
  LRESULT viewMessage(UINT msg, WPARAM wp, LPARAM lp);
  LRESULT buttonMessage(std::size_t index, UINT msg, WPARAM wp, LPARAM lp);
  void createButtons();
  void createTooltips();
  void layout();
  void updateScrollBars();
  void scrollTo(int x, int y);
  void scrollBy(int bar, WORD code, int amount);
  void zoomAt(int steps, POINT viewPoint);
  void paintToolbar(HDC dc, const RECT& dirty);
  void drawButton(const DRAWITEMSTRUCT& dis);
  bool chosen(const markup::ToolbarButton& b) const;
  void paintView(HDC dc, const RECT& dirty);
  void paintOverlay(HDC dc);
  // A toolbar button pressed: with the mouse the focus goes back to where it was, with a key
  // it stays on the button.
  void press(std::size_t index, bool withKeyboard);
  // The buttons show the choices and whether undo and redo can be done.
  void updateButtons();
  void repaintAll();
  bool keyDown(UINT key);
  void run(markup::Editor::Command command);
  void deliver();
  void askCancel();
  // Renders what changed into the bitmap and shows it now. `moving`: a pointer move in the middle
  // of drawing or moving a mark, when no frame is drawn over the picture: only the pixels that
  // changed go to the screen.
  void refresh(bool moving = false);
  void showChangedPixels(HDC dc, const PixelRect& area);
  void invalidateFocusBar();
  bool focusShown() const;
  markup::Point pictureAt(LPARAM lp) const;

  GdiTextPainter painter_;
  markup::Editor editor_;
  markup::Choices stored_;
  ui::Bitmap shown_;              // the rendered picture, without the frames drawn over it
  std::vector<uint32_t> before_;  // a changed part's pixels before it is rendered again
  markup::ViewMap map_;
  std::vector<markup::ToolbarButton> buttons_;
  std::vector<HWND> buttonWindows_;  // buttons_'s windows, children of the form
  std::vector<char> shownChosen_;    // whether each button showed as the chosen one
  // Owned by the form's window, destroyed with it.
  HWND tooltip_ = nullptr;
  HWND lastFocus_ = nullptr;  // the child that had the focus when the window was deactivated
  int toolbarHeight_ = 0;
  HWND view_ = nullptr;
  bool layingOut_ = false;
  std::optional<markup::Picture> result_;
  markup::Point origin_;
  markup::Point lastMove_;  // where the pointer was last seen while a button is held
  bool dragging_ = false;   // the view holds the mouse for a press of the left button
};

}  // namespace quorvel
