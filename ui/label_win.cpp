#include "ui/label_win.h"

#include <algorithm>

#include "ui/application_win.h"
#include "ui/form_win.h"
#include "ui/window_class_win.h"

namespace quorvel::ui {

Label::Label(Component* owner, std::string name, DesignRect rect, std::u16string caption, Align align,
             COLORREF color, bool bold, bool notify)
    : Control(owner, std::move(name), rect), color(color), align_(align), bold_(bold), notify_(notify) {
  caption_ = std::move(caption);
}

void Label::create() {
  DWORD style = WS_VISIBLE | SS_NOPREFIX | (align_ == Align::Center ? SS_CENTER : SS_LEFT);
  if (notify_) style |= SS_NOTIFY;
  // A label without a size of its own grows with its text, as design labels do.
  if (rect_.w == 0) rect_.w = 120;
  if (rect_.h == 0) rect_.h = 15;
  createWindow(L"STATIC", style);
}

void Label::applyFont() {
  const Form* f = form();
  if (!f) return;
  HFONT font = f->font();
  if (bold_) {
    LOGFONTW lf{};
    ::GetObjectW(font, sizeof(lf), &lf);
    lf.lfWeight = FW_BOLD;
    boldFont_.reset(::CreateFontIndirectW(&lf));
    font = static_cast<HFONT>(boldFont_.get());
  }
  ::SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

bool Label::onCommand(WORD code) {
  if (code == STN_CLICKED && onClick) {
    onClick();
    return true;
  }
  return false;
}

HBRUSH Label::onCtlColor(HDC dc) {
  ::SetTextColor(dc, color);
  ::SetBkColor(dc, background);
  if (!brush_) brush_.reset(::CreateSolidBrush(background));
  return static_cast<HBRUSH>(brush_.get());
}

}  // namespace quorvel::ui
