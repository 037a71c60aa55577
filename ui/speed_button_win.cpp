/*
 * Draws a flat glyph button as an owner-drawn system button, whose clicks arrive as BN_CLICKED and
 * run onClick.
 */
#include "ui/speed_button_win.h"

#include <utility>

#include "support/gdi_owners_win.h"
#include "ui/form_win.h"
#include "ui/system_color_win.h"

namespace quorvel::ui {

SpeedButton::SpeedButton(Component* owner, std::string name, DesignRect rect, int glyphSize, DrawGlyph draw)
    : Control(owner, std::move(name), rect), glyphSize_(glyphSize), draw_(std::move(draw)) {}

void SpeedButton::create() {
  createWindow(L"BUTTON", WS_VISIBLE | BS_OWNERDRAW);
}

bool SpeedButton::onCommand(WORD code) {
  if (code != BN_CLICKED) return false;
  click();
  return true;
}

bool SpeedButton::onDrawItem(DRAWITEMSTRUCT& dis) {
  const RECT r = dis.rcItem;
  ::FillRect(dis.hDC, &r, colorBrush(dis.hDC, background));
  const bool enabled = !(dis.itemState & ODS_DISABLED);
  // Flat: an edge only while it is pressed.
  if (enabled && (dis.itemState & ODS_SELECTED)) {
    RECT edge = r;
    ::DrawEdge(dis.hDC, &edge, BDR_SUNKENOUTER, BF_RECT);
  }
  const int size = scale(glyphSize_);
  // The glyph is centred: a 24-pixel-wide button with a 16-pixel glyph puts x at left + 4.
  const int x = r.left + ((r.right - r.left) - size) / 2, y = r.top + ((r.bottom - r.top) - size) / 2;
  // While pressed the glyph moves one pixel right and down, together with the sunken edge; a
  // disabled button shows neither.
  const int shift = enabled && (dis.itemState & ODS_SELECTED) ? 1 : 0;
  const RECT glyph{x + shift, y + shift, x + shift + size, y + shift + size};
  if (draw_) draw_(dis.hDC, glyph, enabled);
  return true;
}

}  // namespace quorvel::ui
