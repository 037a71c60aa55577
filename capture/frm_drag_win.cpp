#include "capture/frm_drag_win.h"

#include <utility>

#include "capture/dim.h"
#include "support/blit_win.h"
#include "support/error.h"
#include "support/foreground_win.h"
#include "support/gdi_owners_win.h"

namespace quorvel {

TFrmDrag* FrmDrag = nullptr;

namespace {

ui::FormStyle dragStyle() {
  ui::FormStyle style = ui::pixelFormStyle(L"TFrmDrag");
  style.background = RGB(0, 0, 0);
  return style;
}

// Whether a window of this program is the active one, as the user sees it.
bool applicationActive() {
  DWORD pid = 0;
  HWND foreground = ::GetForegroundWindow();
  return foreground && ::GetWindowThreadProcessId(foreground, &pid) && pid == ::GetCurrentProcessId();
}

PixelPoint pixelPoint(POINT p) {
  return {static_cast<int>(p.x), static_cast<int>(p.y)};
}

}  // namespace

TFrmDrag::TFrmDrag(ui::Component* owner) : ui::PixelForm(owner, "FrmDrag", dragStyle()) {
  TmrActive = &add<ui::Timer>("TmrActive", 100);
  TmrActive->onTimer = [this] { TmrActiveTimer(); };
  auto* ownerForm = dynamic_cast<ui::Form*>(owner);
  createHandle(ownerForm ? ownerForm->handle() : nullptr);
  onPaint = [this](HDC dc, const RECT& dirty) { FormPaint(dc, dirty); };
  onButtonDown = [this](const ui::MouseEvent& e) { FormMouseDown(e); };
  onMouseMove = [this](const ui::MouseEvent& e) { FormMouseMove(e); };
  onButtonUp = [this](const ui::MouseEvent& e) { FormMouseUp(e); };
  onKeyDown = [this](UINT key) { return FormKeyDown(key); };
  onActivate = [this](bool active) { FHadActivation = FHadActivation || active; };
  TmrActive->setEnabled(true);
  FrmDrag = this;
}

TFrmDrag::~TFrmDrag() {
  if (FrmDrag == this) FrmDrag = nullptr;
}

void TFrmDrag::Capture(std::unique_ptr<ui::Bitmap>& bitmap, RECT& rect) {
  bitmap.reset();
  FBitmap = &bitmap;
  FRect = &rect;
}

void TFrmDrag::ShowModal() {
  FormShow();
  showNoActivate();
  FPreviousActive = ::GetForegroundWindow();
  // The overlay's owner, the main window, is disabled while the overlay is open and is left to the
  // system.
  if (FPreviousActive == ::GetWindow(handle(), GW_OWNER)) FPreviousActive = nullptr;
  // Escape must reach the overlay: take the foreground even from the program that held it when the
  // trigger came. The system may refuse (a trigger from a script while another program is in
  // front); the overlay then waits for the user's first click to make it active.
  ForceForegroundWindow(handle());
  showModal();
  ReturnActivation();
  if (FError) std::rethrow_exception(std::exchange(FError, nullptr));
}

void TFrmDrag::ReturnActivation() {
  // Closed by the user (a selection, Escape), the overlay hands the activation back to the window
  // that had it before, rather than leave the system to pick one (the taskbar, an older window).
  // After another program took it, that program keeps it.
  if (!FReturnActivation || !FPreviousActive || FPreviousActive == handle()) return;
  if (!::IsWindow(FPreviousActive) || !::IsWindowVisible(FPreviousActive)) return;
  // With the overlay gone there may be no active window at all, which the forcing below needs.
  if (::GetForegroundWindow() != FPreviousActive) ::SetForegroundWindow(FPreviousActive);
  if (::GetForegroundWindow() != FPreviousActive) ForceForegroundWindow(FPreviousActive);
}

// Everything before the window becomes visible, so that the overlay is not in its own picture.
void TFrmDrag::FormShow() {
  bringToTop();
  setBounds(::GetSystemMetrics(SM_XVIRTUALSCREEN), ::GetSystemMetrics(SM_YVIRTUALSCREEN),
            ::GetSystemMetrics(SM_CXVIRTUALSCREEN), ::GetSystemMetrics(SM_CYVIRTUALSCREEN));
  const RECT r = bounds();
  FOrigin = {static_cast<int>(r.left), static_cast<int>(r.top)};
  const int w = r.right - r.left, h = r.bottom - r.top;
  FScreen.setSize(w, h);
  {
    WindowDc screen(nullptr);
    if (!screen) throw Error("No device context for the screen");
    bitBlt(FScreen.dc(), 0, 0, w, h, screen.get(), r.left, r.top, SRCCOPY | CAPTUREBLT,
           "The screen could not be copied");
  }
  FSelect.setSize(w, h);
  dim::render(FScreen.view(), FSelect.pixels(), FCaptureRect, {0, 0, w, h});
}

void TFrmDrag::FormPaint(HDC dc, const RECT& dirty) {
  // Only what the overlay shows already; nothing is dimmed again.
  ::BitBlt(dc, dirty.left, dirty.top, dirty.right - dirty.left, dirty.bottom - dirty.top, FSelect.dc(),
           dirty.left, dirty.top, SRCCOPY);
}

void TFrmDrag::Show(const PixelRect& part) {
  const WindowDc dc = windowDc();
  if (dc)
    ::BitBlt(dc.get(), part.left, part.top, part.width(), part.height(), FSelect.dc(), part.left, part.top,
             SRCCOPY);
}

void TFrmDrag::SelectTo(POINT client) {
  FEndPoint = client;
  const PixelRect next =
      spannedRect(pixelPoint(FStartPoint), pixelPoint(FEndPoint), {0, 0, FSelect.width(), FSelect.height()});
  const Strips changed = moveSelection(FScreen.view(), FSelect.pixels(), FCaptureRect, next);
  FCaptureRect = next;
  for (const PixelRect& part : changed) Show(part);
}

void TFrmDrag::FormMouseDown(const ui::MouseEvent& e) {
  if (e.button != 0) return;
  FSelecting = true;
  FStartPoint = FEndPoint = e.client;
}

void TFrmDrag::FormMouseMove(const ui::MouseEvent& e) {
  if (FSelecting) SelectTo(e.client);
}

void TFrmDrag::FormMouseUp(const ui::MouseEvent& e) {
  if (e.button != 0 || !FSelecting) return;
  FSelecting = false;
  SelectTo(e.client);
  if (selectsNothing(FCaptureRect)) return;  // a click or a straight line: drag again
  try {
    auto bitmap = std::make_unique<ui::Bitmap>(FCaptureRect.width(), FCaptureRect.height());
    // The frozen pixels themselves: the selection is never dimmed, and a window that changed
    // since the overlay opened does not count.
    copyPixels(FScreen.view().sub(FCaptureRect), bitmap->pixels());
    if (FRect) {
      const PixelRect r = toVirtualScreen(FCaptureRect, FOrigin);
      *FRect = RECT{r.left, r.top, r.right, r.bottom};
    }
    if (FBitmap) *FBitmap = std::move(bitmap);
  } catch (...) {
    FError = std::current_exception();  // ShowModal reports it once the overlay has gone
  }
  FReturnActivation = true;
  close();
}

bool TFrmDrag::FormKeyDown(UINT key) {
  if (key != VK_ESCAPE) return false;
  FReturnActivation = true;
  Cancel();
  return true;
}

void TFrmDrag::TmrActiveTimer() {
  if (!handle()) return;
  const bool active = applicationActive();
  // Only losing the activation cancels (the user went to another program); an overlay that never
  // had it stays open above everything.
  if (!active && FHadActivation) {
    Cancel();
    return;
  }
  FHadActivation = FHadActivation || active;
  bringToTop();  // above windows that made themselves topmost since
}

void TFrmDrag::Cancel() {
  if (FBitmap) FBitmap->reset();
  close();
}

}  // namespace quorvel
