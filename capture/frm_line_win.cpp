/*
 * Keeps a 1-pixel dashed ring around whichever window is under the pointer. The constructor resets
 * the shared dash pattern, makes a 10 ms timer and hooks resizing, activation and the close key,
 * and Show starts the timer without activating the ring. Each tick moves the ring over the
 * target's bounds but redraws the dashes only on every eleventh tick. Close runs once: it stops
 * the timer, tells the host and frees the window later.
 */
#include "capture/frm_line_win.h"

#include <utility>

#include "capture/capture_win.h"
#include "capture/dash_walk.h"
#include "ui/application_win.h"

namespace quorvel {

uint8_t DashPattern = 0;

namespace {
ui::FormStyle lineStyle() {
  ui::FormStyle s = ui::pixelFormStyle(L"TFrmLine");
  s.background = ui::clBtnFace;
  s.eraseBackground = true;  // between two dash redraws the ring shows the window colour
  return s;
}
}  // namespace

TFrmLine::TFrmLine(ui::Component* owner, Host host)
    : ui::PixelForm(owner, "FrmLine", lineStyle()), host_(std::move(host)) {
  DashPattern = 0;
  Timer1 = &add<ui::Timer>("Timer1", 10);
  Timer1->onTimer = [this] { Timer1Timer(); };
  onSize = [this](int width, int height) { FormResize(width, height); };
  onActivate = [this](bool active) {
    if (active) FormActivate();
  };
  // The system's close key closes the ring as its mode change would.
  onClosing = [this] {
    Close();
    return false;
  };
  createHandle(nullptr);
}

void TFrmLine::Show() {
  showNoActivate();
  Timer1->setEnabled(true);
}

void TFrmLine::Close() {
  if (closing_) return;
  closing_ = true;
  Timer1->setEnabled(false);
  if (host_.closed) host_.closed();
  ui::Application::instance().destroyLater(*this);
}

void TFrmLine::FormResize(int width, int height) {
  // A 100 x 50 ring keeps (0,0)-(100,50) minus (1,1)-(99,49), only its outermost pixels, so the
  // window never covers its target's inside.
  UniqueRegion ring(::CreateRectRgn(0, 0, width, height));
  UniqueRegion inside(::CreateRectRgn(1, 1, width - 1, height - 1));
  if (!ring || !inside) return;  // out of GDI objects: the ring keeps its last shape
  ::CombineRgn(ring.get(), ring.get(), inside.get(), RGN_DIFF);
  setRegion(std::move(ring));
}

void TFrmLine::FormActivate() {
  // The ring never keeps the focus.
  if (host_.mainWindow && ::IsWindowVisible(host_.mainWindow)) ::SetFocus(host_.mainWindow);
}

void TFrmLine::Timer1Timer() {
  if (closing_ || (host_.following && !host_.following())) return;
  POINT pt{};
  if (!::GetCursorPos(&pt)) return;
  HWND target = ::WindowFromPoint(pt);
  // With the pointer on the ring itself the ring would be its own target, so the main window takes
  // its place.
  if (target == handle()) target = host_.mainWindow;
  if (!target) return;
  const RECT b = TCapture::windowBounds(target);
  setBounds(b.left - 1, b.top - 1, (b.right - b.left) + 2, (b.bottom - b.top) + 2);
  // Delay counts 0 to 10 and the tick that finds 10 resets it and redraws, so dashes are drawn
  // every eleventh tick (about 110 ms) while the bounds follow on every tick.
  if (Delay < 10) {
    ++Delay;
    return;
  }
  Delay = 0;
  DrawDashes();
}

void TFrmLine::DrawDashes() {
  const int w = width(), h = height();
  if (w < 2 || h < 2) return;
  WindowDc dc = windowDc();
  if (!dc) return;
  walkRing(w, h, DashPattern, [&](int x, int y, bool white) {
    ::SetPixelV(dc.get(), x, y, white ? RGB(255, 255, 255) : RGB(0, 0, 0));
  });
}

}  // namespace quorvel
