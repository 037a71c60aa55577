#pragma once
#include <windows.h>

#include <exception>
#include <memory>

#include "capture/drag_selection.h"
#include "ui/bitmap_win.h"
#include "ui/pixel_form_win.h"
#include "ui/timer_win.h"

namespace quorvel {

// The drag overlay: a borderless, always-on-top window over the whole virtual screen. When it
// opens it freezes the screen and from then on shows that frozen copy, dimmed; the rectangle the
// user drags with the left button shows at full brightness, and on release its pixels of the
// frozen copy are the result. Escape, or another program becoming active after the overlay was,
// cancels.
class TFrmDrag : public ui::PixelForm {
 public:
  // `owner` is the main window, which owns the overlay's window too.
  explicit TFrmDrag(ui::Component* owner);
  ~TFrmDrag() override;

  // Where the result goes. The slot is emptied now and receives a bitmap only when a selection is
  // made; `rect` then receives the selection on the virtual screen. A slot still empty once the
  // overlay has closed means cancelled, however it was closed.
  void Capture(std::unique_ptr<ui::Bitmap>& bitmap, RECT& rect);
  // Freezes the screen, shows the overlay over it and returns when the overlay has closed.
  // Throws Error when the screen cannot be copied (nothing is shown then).
  void ShowModal();

  ui::Timer* TmrActive;

 private:
  void FormShow();
  void FormPaint(HDC dc, const RECT& dirty);
  void FormMouseDown(const ui::MouseEvent& e);
  void FormMouseMove(const ui::MouseEvent& e);
  void FormMouseUp(const ui::MouseEvent& e);
  bool FormKeyDown(UINT key);
  void TmrActiveTimer();
  // The selection follows the pointer; only the strips it changed are rebuilt and shown.
  void SelectTo(POINT client);
  void Show(const PixelRect& part);
  void Cancel();
  void ReturnActivation();

  POINT FStartPoint{};
  POINT FEndPoint{};
  bool FSelecting = false;
  // The program was active while the overlay was open: losing that cancels.
  bool FHadActivation = false;
  PixelRect FCaptureRect;  // overlay client coordinates, normalised; empty after creation
  ui::Bitmap FScreen;      // the frozen screen
  ui::Bitmap FSelect;      // what the overlay shows: FScreen dimmed outside FCaptureRect
  PixelPoint FOrigin;      // the virtual screen's top-left corner when it was frozen
  std::unique_ptr<ui::Bitmap>* FBitmap = nullptr;
  RECT* FRect = nullptr;
  std::exception_ptr FError;       // a failure while handing the selection over
  HWND FPreviousActive = nullptr;  // the active window when the overlay opened
  bool FReturnActivation = false;  // closed by the user's own selection or Escape
};

// The overlay while it exists, else null.
extern TFrmDrag* FrmDrag;

}  // namespace quorvel
