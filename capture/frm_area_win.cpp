#include "capture/frm_area_win.h"

#include <utility>

#include "support/settings_win.h"
#include "support/gdi_owners_win.h"
#include "ui/dpi.h"
#include "ui/translate_component_win.h"

namespace quorvel {

namespace {
// Layout in design pixels at 96 dpi: control, kind, left, top, width x height. The header's
// panels follow the frame's width in physical pixels (LayoutHeader); the ring is drawn by the
// frame itself, 6 physical pixels at every dpi.
//   PnlHead        panel, RGB(64,0,0)      0,  0   frame width x 25
//     PnlSize        panel, left           0,  0    80 x 25
//       LblSize        label, white        6,  5    74 x 15   "1024x768"
//     PnlRec         panel, the rest      80,  0    rest x 25  shown over 292
//       LvlRecTime     label, centred      6,  5    PnlRec's width x 15, maroon
//     PnlClose       panel, right       W-80,  0    80 x 25   shown over 112
//       BtnClose       image, hand        58,  5    16 x 16
// The frame's colours are its own and no theme changes them: the red ring marks the area on any
// screen, and the dark-red header with its white and maroon texts is part of that mark.
constexpr COLORREF kHeadColor = RGB(64, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kMaroon = RGB(128, 0, 0);
constexpr COLORREF kYellow = RGB(255, 255, 0);
constexpr int kSidePanel = 80;

ui::FormStyle areaStyle() {
  ui::FormStyle s = ui::pixelFormStyle(L"TFrmArea");
  s.cursor = IDC_ARROW;
  s.background = kRed;
  s.eraseBackground = false;  // the paint covers the ring
  return s;
}

}  // namespace

TFrmArea::TFrmArea(ui::Component* owner, TFrmSize& sizeDialog, Host host)
    : ui::PixelForm(owner, "FrmArea", areaStyle()), size_(sizeDialog), host_(std::move(host)) {
  using ui::DesignRect;
  caption_ = u"영역지정 - Quorvel";
  PnlHead = &add<ui::Panel>("PnlHead", DesignRect{0, 0, 492, kHeaderDesignHeight});
  PnlSize = &PnlHead->add<ui::Panel>("PnlSize", DesignRect{0, 0, kSidePanel, kHeaderDesignHeight});
  LblSize = &PnlSize->add<ui::Label>("LblSize", DesignRect{6, 5, 74, 15}, u"1024x768", ui::Label::Align::Left,
                                     RGB(255, 255, 255));
  PnlRec = &PnlHead->add<ui::Panel>("PnlRec", DesignRect{kSidePanel, 0, 332, kHeaderDesignHeight});
  LvlRecTime = &PnlRec->add<ui::Label>("LvlRecTime", DesignRect{6, 5, 332, 15}, kRecordingIdleCaption,
                                       ui::Label::Align::Center, kMaroon);
  PnlClose = &PnlHead->add<ui::Panel>("PnlClose", DesignRect{412, 0, kSidePanel, kHeaderDesignHeight});
  BtnClose = &PnlClose->add<ui::Image>("BtnClose", DesignRect{58, 5, 16, 16}, kHeadColor, /*clickable=*/true);
  for (ui::Panel* p : {PnlHead, PnlSize, PnlRec, PnlClose}) p->background = kHeadColor;
  for (ui::Label* l : {LblSize, LvlRecTime}) l->setBackground(kHeadColor);

  PopSize = &add<ui::PopupMenu>("PopSize");
  for (int i = 0; i < 3; ++i) {
    static const char16_t* const kCaptions[3] = {u"320x240", u"640x480", u"720x480"};
    PopSizeN[i] = &PopSize->item("PopSize_" + std::to_string(i + 1), kCaptions[i], [this, i](ui::MenuItem&) {
      SetSize(size_.EditWidthN[i]->value(), size_.EditHeightN[i]->value(), 0);
    });
  }
  PopSize->item("N1", u"-");
  PopConfig = &PopSize->item("PopConfig", u"설정하기", [this](ui::MenuItem&) { size_.Show(); });
  PopClose = &PopSize->item("PopClose", u"감추기", [this](ui::MenuItem&) { Close(); });

  TmrColor = &add<ui::Timer>("TmrColor", 100);
  TmrColor->onTimer = [this] { TmrColorTimer(); };

  // A press on any part of the header moves the frame (the labels let presses through to their
  // panels); a right click there opens the size menu.
  for (ui::Panel* p : {PnlHead, PnlSize, PnlRec, PnlClose}) {
    p->onMouseDown = [this](int button, POINT) { HeaderMouseDown(button); };
    p->onMouseUp = [this](int button, POINT screen) { HeaderMouseUp(button, screen); };
  }
  BtnClose->onClick = [this] { BtnCloseClick(); };
  onPaint = [this](HDC dc, const RECT&) { PaintRing(dc); };
  onSize = [this](int, int) { FormResize(); };
  onHitTest = [this](POINT screen) { return HitTest(screen); };
  onKeyDown = [this](UINT key) { return KeyDown(key); };
  onClosing = [this] {
    Close();
    return false;
  };
  size_.SetFrameSize = [this](int width, int height, int sizeNo) { SetSize(width, height, sizeNo); };
}

void TFrmArea::FormCreate() {
  createHandle(nullptr);  // no owner: a top-level window of its own
  // From here on a size is the frame's own and is stored; the window's first sizing is not.
  created_ = true;
  TranslateComponent(*this, L"");
  LoadGeometry();
  LoadCloseGlyph();
  FormResize();
  AreaColor = kRed;
  AreaColor_Percent = 0;
  AreaColor_Inc = true;
  brush_ = kRed;
}

int TFrmArea::HeaderHeight() const {
  return scale(kHeaderDesignHeight);
}

RECT TFrmArea::GetRect() const {
  const RECT b = bounds();
  const AreaRect inner = interiorRect({b.left, b.top, b.right - b.left, b.bottom - b.top}, HeaderHeight());
  return RECT{inner.left, inner.top, inner.left + inner.width, inner.top + inner.height};
}

void TFrmArea::LoadGeometry() {
  const Settings stored;
  const AreaRect fallback = defaultArea(::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN));
  AreaRect r{stored.read(settings::areaLeft, fallback.left), stored.read(settings::areaTop, fallback.top),
             stored.read(settings::areaWidth, fallback.width),
             stored.read(settings::areaHeight, fallback.height)};
  for (int i = 0; i < 3; ++i)
    PopSizeN[i]->setCaption(sizeCaption(size_.EditWidthN[i]->value(), size_.EditHeightN[i]->value()));
  // The stored outer corner with the stored interior size, strictly inside all monitors.
  const AreaRect screen{::GetSystemMetrics(SM_XVIRTUALSCREEN), ::GetSystemMetrics(SM_YVIRTUALSCREEN),
                        ::GetSystemMetrics(SM_CXVIRTUALSCREEN), ::GetSystemMetrics(SM_CYVIRTUALSCREEN)};
  const bool reset = !strictlyInside(r, screen);
  if (reset) r = fallback;
  SetMove(r.left, r.top);
  SetSize(r.width, r.height, 0);
  if (reset) SaveGeometry();
}

void TFrmArea::LoadCloseGlyph() {
  const int side = closeGlyphSize(scale(16));
  BtnClose->setPicture(closeGlyphPixels(side), side, side);
}

void TFrmArea::SetSize(int width, int height, int sizeNo) {
  const RECT before = bounds();
  const AreaSize outer = limitOuter(outerFromInterior({width, height}, HeaderHeight()), HeaderHeight());
  setBounds(before.left, before.top, outer.width, outer.height);
  if (sizeNo >= 1 && sizeNo <= 3) PopSizeN[sizeNo - 1]->setCaption(sizeCaption(width, height));
  // The resize handling runs for every size given, also one the frame already has.
  const RECT after = bounds();
  if (after.right - after.left == before.right - before.left &&
      after.bottom - after.top == before.bottom - before.top)
    FormResize();
}

void TFrmArea::SetMove(int left, int top) {
  ::SetWindowPos(handle(), nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TFrmArea::Show() {
  showNoActivate();
  bringToTop();
  TmrColor->setEnabled(true);
}

void TFrmArea::Close() {
  TmrColor->setEnabled(false);
  if (recording() && host_.recordStop) host_.recordStop();
  hide();
  SaveGeometry();
}

void TFrmArea::SaveGeometry() {
  const RECT b = bounds();
  const AreaSize inner = interiorFromOuter({b.right - b.left, b.bottom - b.top}, HeaderHeight());
  Settings stored;
  stored.write(settings::areaWidth, inner.width);
  stored.write(settings::areaHeight, inner.height);
  stored.write(settings::areaLeft, static_cast<int>(b.left));
  stored.write(settings::areaTop, static_cast<int>(b.top));
}

void TFrmArea::FormResize() {
  if (!created_) return;
  const RECT b = bounds();
  const int w = b.right - b.left, h = b.bottom - b.top, head = HeaderHeight();
  const AreaSize inner = interiorFromOuter({w, h}, head);
  // The dialog's fields keep 64 ... 9999, and the label shows what they hold.
  size_.EditWidth->setValue(inner.width);
  size_.EditHeight->setValue(inner.height);
  LayoutHeader();
  LblSize->setCaption(sizeCaption(size_.EditWidth->value(), size_.EditHeight->value()));
  const HeaderParts parts = headerPartsFor(w);
  PnlRec->setVisible(parts.recording);
  PnlClose->setVisible(parts.close);
  LblSize->setVisible(parts.size);
  UniqueRegion frame(::CreateRectRgn(0, 0, w, h));
  UniqueRegion interior(::CreateRectRgn(kRingWidth, head + kRingWidth, w - kRingWidth, h - kRingWidth));
  if (frame && interior) {
    ::CombineRgn(frame.get(), frame.get(), interior.get(), RGN_DIFF);
    setRegion(std::move(frame));
  }
  SaveGeometry();
}

void TFrmArea::LayoutHeader() {
  const RECT b = bounds();
  const int w = b.right - b.left, head = HeaderHeight(), side = scale(kSidePanel);
  const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
  ::SetWindowPos(PnlHead->handle(), nullptr, 0, 0, w, head, flags);
  ::SetWindowPos(PnlSize->handle(), nullptr, 0, 0, side, head, flags);
  ::SetWindowPos(PnlClose->handle(), nullptr, w - side, 0, side, head, flags);
  const int middle = std::max(0, w - 2 * side);
  ::SetWindowPos(PnlRec->handle(), nullptr, side, 0, middle, head, flags);
  // The recording label is as wide as its panel.
  ::SetWindowPos(LvlRecTime->handle(), nullptr, 0, 0, middle, scale(15), SWP_NOMOVE | flags);
  // A control that changes size keeps its old picture and repaints only what it gained, so the
  // centred recording time would stay at its old place beside a clipped new one: the whole header
  // is drawn again, as when the frame is shown.
  ::RedrawWindow(PnlHead->handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void TFrmArea::PaintRing(HDC dc) {
  const RECT b = bounds();
  const int w = b.right - b.left, h = b.bottom - b.top, head = HeaderHeight();
  // The shape below the header: a 1-pixel pure red outline around the pulsing fill.
  const UniqueBrush red(::CreateSolidBrush(kRed)), fill(::CreateSolidBrush(brush_));
  const RECT outline{0, head, w, h};
  const RECT inside{1, head + 1, w - 1, h - 1};
  ::FillRect(dc, &outline, red.get());
  ::FillRect(dc, &inside, fill.get());
}

void TFrmArea::TmrColorTimer() {
  Pulse pulse{AreaColor_Percent, AreaColor_Inc};
  brush_ = static_cast<COLORREF>(darkenColor(AreaColor, pulse.tick()));
  AreaColor_Percent = pulse.percent;
  AreaColor_Inc = pulse.increasing;
  ::InvalidateRect(handle(), nullptr, FALSE);
}

std::optional<LRESULT> TFrmArea::HitTest(POINT screen) {
  const LRESULT standard = ::DefWindowProcW(handle(), WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
  // While recording, the ring does not resize.
  if (recording() || standard == HTNOWHERE) return standard;
  POINT client = screen;
  ::ScreenToClient(handle(), &client);
  RECT c;
  ::GetClientRect(handle(), &c);
  return frameHitTest(client.x, client.y, c.right, c.bottom, HeaderHeight());
}

bool TFrmArea::KeyDown(UINT key) {
  if (key == VK_F4 && ::GetKeyState(VK_MENU) < 0) return true;  // Alt+F4 does nothing
  if (key != VK_UP && key != VK_DOWN && key != VK_LEFT && key != VK_RIGHT) return false;
  const RECT b = bounds();
  const int dx = key == VK_LEFT ? -1 : key == VK_RIGHT ? 1 : 0;
  const int dy = key == VK_UP ? -1 : key == VK_DOWN ? 1 : 0;
  // Shift before Ctrl: both held act as Shift.
  const int step = ::GetKeyState(VK_SHIFT) < 0 ? 1 : ::GetKeyState(VK_CONTROL) < 0 ? 10 : 0;
  if (step == 0) {
    SetMove(b.left + dx, b.top + dy);  // stored at the next resize, drag or close
    return true;
  }
  const AreaSize outer =
      limitOuter({b.right - b.left + dx * step, b.bottom - b.top + dy * step}, HeaderHeight());
  setBounds(b.left, b.top, outer.width, outer.height);
  return true;
}

void TFrmArea::HeaderMouseDown(int button) {
  // Only the left button runs the system's move loop: that loop ends at a left release alone, so
  // a right press would leave the frame hanging on the pointer and never open the menu.
  if (button != 0) return;
  ::ReleaseCapture();
  ::SendMessageW(handle(), WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0);
  SaveGeometry();
}

void TFrmArea::HeaderMouseUp(int button, POINT screen) {
  if (button == 1) PopSize->popup(handle(), screen);
}

void TFrmArea::keyboardMenu(HWND) {
  HeaderMouseUp(1, keyboardMenuPoint(PnlHead->handle()));
}

void TFrmArea::BtnCloseClick() {
  if (host_.chooseFullScreen) host_.chooseFullScreen();
  Close();
}

void TFrmArea::SetRecordLabel(const std::u16string& text, bool recording) {
  LvlRecTime->setColor(recording ? kYellow : kMaroon);
  LvlRecTime->setBold(recording);
  LvlRecTime->setCaption(text);
}

LRESULT TFrmArea::handleMessage(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_GETMINMAXINFO: {
      auto* info = reinterpret_cast<MINMAXINFO*>(lp);
      const AreaSize least = outerFromInterior({kMinInterior, kMinInterior}, HeaderHeight());
      const AreaSize most = outerFromInterior({kSizeFieldMax, kSizeFieldMax}, HeaderHeight());
      info->ptMinTrackSize = {least.width, least.height};
      info->ptMaxTrackSize = {std::max<LONG>(info->ptMaxTrackSize.x, most.width),
                              std::max<LONG>(info->ptMaxTrackSize.y, most.height)};
      return 0;
    }
    case WM_DPICHANGED: {
      // The form's own scaling first (header, panels, fonts); then the glyph for the new dpi,
      // and the header height's new share of the frame.
      const LRESULT r = ui::PixelForm::handleMessage(msg, wp, lp);
      LoadCloseGlyph();
      FormResize();
      return r;
    }
    default:
      return ui::PixelForm::handleMessage(msg, wp, lp);
  }
}

}  // namespace quorvel
