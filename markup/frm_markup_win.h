#pragma once
#include <windows.h>

#include <functional>
#include <cstdint>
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
// zooms). The picture's view is a child window of class TMarkupView. What the user draws is kept
// by the portable editor (markup/editor.h); the window shows the rendered picture from a bitmap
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

 protected:
  LRESULT handleMessage(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  static LRESULT CALLBACK viewProc(HWND, UINT, WPARAM, LPARAM) noexcept;
  LRESULT viewMessage(UINT msg, WPARAM wp, LPARAM lp);
  void layout();
  void updateScrollBars();
  void scrollTo(int x, int y);
  void scrollBy(int bar, WORD code, int amount);
  void zoomAt(int steps, POINT viewPoint);
  void paintToolbar(HDC dc, const RECT& dirty);
  void paintView(HDC dc, const RECT& dirty);
  void paintOverlay(HDC dc);
  void toolbarPress(POINT client);
  bool keyDown(UINT key);
  void run(markup::Editor::Command command);
  void deliver();
  void askCancel();
  // Renders what changed into the bitmap and shows it now. `moving`: a pointer move in the middle
  // of drawing or moving a mark, when no frame is drawn over the picture: only the pixels that
  // changed go to the screen.
  void refresh(bool moving = false);
  void showChangedPixels(HDC dc, const PixelRect& area);
  void invalidateToolbar();
  markup::Point pictureAt(LPARAM lp) const;

  GdiTextPainter painter_;
  markup::Editor editor_;
  markup::Choices stored_;
  ui::Bitmap shown_;              // the rendered picture, without the frames drawn over it
  std::vector<uint32_t> before_;  // a changed part's pixels before it is rendered again
  markup::ViewMap map_;
  std::vector<markup::ToolbarButton> buttons_;
  int toolbarHeight_ = 0;
  HWND view_ = nullptr;
  bool layingOut_ = false;
  std::optional<markup::Picture> result_;
  markup::Point origin_;
  markup::Point lastMove_;  // where the pointer was last seen while a button is held
  bool dragging_ = false;   // the view holds the mouse for a press of the left button
};

}  // namespace quorvel
