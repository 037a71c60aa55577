/*
 * Renders text marks through GDI. Fonts are made on first use for each pixel height and cached for
 * the painter's life. measure selects one into a memory device context that is kept from
 * construction. draw renders the whole text, white on black, into a bitmap the size of its box. It
 * then blends the mark's colour over the canvas pixels the box shares with the canvas, using each
 * bitmap pixel's brightness as the opacity.
 */
#include "markup/text_painter_win.h"

#include <algorithm>

#include "support/error.h"
#include "ui/bitmap_win.h"

namespace quorvel {

namespace {

// On Windows wchar_t is 16 bits wide, so copying one unit at a time keeps the UTF-16 text as it
// is, surrogate pairs included.
std::wstring wide(std::u16string_view text) {
  return std::wstring(text.begin(), text.end());
}

}  // namespace

GdiTextPainter::GdiTextPainter(std::wstring face)
    : face_(std::move(face)), dc_(::CreateCompatibleDC(nullptr)) {
  if (!dc_) throw Error("No device context to measure text in");
}

HFONT GdiTextPainter::font(int pixelHeight) const {
  // Heights outside 1 to 4096 are clamped, so at most 4096 fonts are cached, one per height, each
  // kept until the painter is destroyed.
  pixelHeight = std::clamp(pixelHeight, 1, 4096);
  auto& slot = fonts_[pixelHeight];
  if (!slot) {
    LOGFONTW lf{};
    // A negative height asks GDI for the character height rather than the cell height, so the
    // glyphs themselves are pixelHeight tall.
    lf.lfHeight = -pixelHeight;
    lf.lfWeight = FW_SEMIBOLD;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfQuality = ANTIALIASED_QUALITY;  // grey levels only: the coverage of each pixel
    // lf was zeroed and at most LF_FACESIZE - 1 characters are copied, so the face name stays
    // terminated even when it is too long.
    face_.copy(lf.lfFaceName, LF_FACESIZE - 1);
    slot.reset(::CreateFontIndirectW(&lf));
  }
  return slot.get();
}

markup::Point GdiTextPainter::measure(std::u16string_view text, int pixelHeight) const {
  const std::wstring w = wide(text);
  SelectObjectScope selected(dc_.get(), font(pixelHeight));
  SIZE size{};
  // Empty text, or a failed measurement, gives zero width and the selected font's full height.
  if (w.empty() || !::GetTextExtentPoint32W(dc_.get(), w.c_str(), int(w.size()), &size)) {
    TEXTMETRICW tm{};
    ::GetTextMetricsW(dc_.get(), &tm);
    return {0, int(tm.tmHeight)};
  }
  return {int(size.cx), int(size.cy)};
}

void GdiTextPainter::draw(const markup::Canvas& canvas, const PixelRect& box, std::u16string_view text,
                          int pixelHeight, markup::Colour colour) const {
  const PixelRect part = intersection(box, canvas.area());
  if (part.empty() || text.empty() || box.width() > 16384 || box.height() > 16384) return;
  // The bitmap covers the whole box even when only part of it is visible, so the centred layout,
  // and so every glyph pixel, does not depend on the canvas's rectangle.
  ui::Bitmap glyphs(box.width(), box.height());
  if (!glyphs.bits()) return;
  {
    SelectObjectScope selected(glyphs.dc(), font(pixelHeight));
    RECT r{0, 0, box.width(), box.height()};
    ::FillRect(glyphs.dc(), &r, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
    ::SetBkMode(glyphs.dc(), TRANSPARENT);
    ::SetTextColor(glyphs.dc(), RGB(255, 255, 255));
    const std::wstring w = wide(text);
    ::DrawTextW(glyphs.dc(), w.c_str(), int(w.size()), &r,
                DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
  const ImageView coverage = glyphs.view();
  for (int y = part.top; y < part.bottom; ++y) {
    const uint8_t* in = coverage.row(y - box.top) + std::ptrdiff_t(part.left - box.left) * 4;
    uint8_t* out = canvas.pixel(part.left, y);
    for (int x = part.left; x < part.right; ++x, in += 4, out += 4) {
      // The mean of the three channels, rounded. White gives (765 + 1) / 3 = 255; a pixel no glyph
      // touches gives 0 and is left unchanged.
      const int alpha = (in[0] + in[1] + in[2] + 1) / 3;
      if (alpha == 0) continue;
      // Canvas bytes are in blue, green, red order, so the colour's channels are written in that
      // order; the fourth byte is not touched.
      out[0] = markup::blend(colour.b, out[0], alpha);
      out[1] = markup::blend(colour.g, out[1], alpha);
      out[2] = markup::blend(colour.r, out[2], alpha);
    }
  }
}

}  // namespace quorvel
