#pragma once
#include <windows.h>

#include <map>
#include <string>

#include "markup/mark.h"
#include "support/gdi_owners_win.h"

namespace quorvel {

// The glyphs of text marks and steps' numbers through GDI, in the interface font, grey-scale
// anti-aliased: each text is drawn whole, white on black, into a bitmap of its own box, and its
// brightness is the opacity with which the mark's colour is blended over the picture. So a pixel
// gets the same value whichever part of the picture is being rendered.
class GdiTextPainter : public markup::TextPainter {
 public:
  explicit GdiTextPainter(std::wstring face = L"Segoe UI");
  markup::Point measure(std::u16string_view text, int pixelHeight) const override;
  void draw(const markup::Canvas& canvas, const PixelRect& box, std::u16string_view text, int pixelHeight,
            markup::Colour colour) const override;

 private:
  HFONT font(int pixelHeight) const;

  std::wstring face_;
  UniqueMemDc dc_;
  mutable std::map<int, UniqueFont> fonts_;
};

}  // namespace quorvel
