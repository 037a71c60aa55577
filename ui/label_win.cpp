#include "ui/label_win.h"

#include <commctrl.h>

#include <utility>

#include "ui/form_win.h"
#include "ui/system_color_win.h"
#include "support/wide_strings_win.h"

namespace quorvel::ui {

Label::Label(Component* owner, std::string name, DesignRect rect, std::u16string caption, Align align,
             Color color, bool bold, bool clickable)
    : Control(owner, std::move(name), rect),
      color_(color),
      align_(align),
      bold_(bold),
      clickable_(clickable) {
  caption_ = std::move(caption);
}

void Label::create() {
  // Owner-drawn: the static keeps the text, the font and the clicks; the drawing is ours.
  DWORD style = WS_VISIBLE | SS_OWNERDRAW;
  // A clickable label is a stop of the Tab key, as a link is.
  if (clickable_) style |= SS_NOTIFY | WS_TABSTOP;
  // A label without a size of its own grows with its text, as design labels do.
  if (rect_.w == 0) rect_.w = 120;
  if (rect_.h == 0) rect_.h = 15;
  createWindow(L"STATIC", style);
  // Above the control it stands on, which therefore never paints over the text.
  if (backdrop_) ::SetWindowPos(hwnd_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void Label::applyFont() {
  const Form* f = form();
  if (!f) return;
  UniqueFont bold;
  HFONT font = f->font();
  if (bold_ || underline_) {
    LOGFONTW lf{};
    ::GetObjectW(font, sizeof(lf), &lf);
    if (bold_) lf.lfWeight = FW_BOLD;
    lf.lfUnderline = underline_ ? TRUE : FALSE;
    bold.reset(::CreateFontIndirectW(&lf));
    font = bold.get();
  }
  ::SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  // The label holds the new font now; the old bold one may go.
  boldFont_ = std::move(bold);
}

void Label::setCaption(const std::u16string& text) {
  if (hwnd_ && text == caption_) return;
  Control::setCaption(text);
}

void Label::setColor(Color color) {
  if (color == color_) return;
  color_ = color;
  repaint();
}

void Label::setBackground(Color background) {
  if (background == background_) return;
  background_ = background;
  repaint();
}

void Label::setBold(bool bold) {
  if (bold == bold_) return;
  bold_ = bold;
  if (hwnd_) applyFont();
}

void Label::setUnderline(bool underline) {
  if (underline == underline_) return;
  underline_ = underline;
  if (hwnd_) applyFont();
}

void Label::repaint() {
  if (hwnd_) ::InvalidateRect(hwnd_, nullptr, FALSE);
}

HCURSOR Label::cursor() const {
  return clickable_ ? ::LoadCursorW(nullptr, IDC_HAND) : nullptr;
}

std::optional<AccessibleFacts> Label::accessibleFacts() const {
  auto facts = Control::accessibleFacts();
  if (facts && clickable_) {
    if (facts->name.empty()) facts->name = toWide(caption_);
    facts->doDefaultAction = onClick;
  }
  return facts;
}

bool Label::filterMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
  if (!clickable_) return false;
  switch (msg) {
    case WM_GETDLGCODE: {
      // Enter and Space belong to the link that has the focus, not to the form's buttons.
      result = ::DefSubclassProc(hwnd_, msg, wp, lp);
      const auto* key = reinterpret_cast<const MSG*>(lp);
      if (key && key->message == WM_KEYDOWN && (key->wParam == VK_RETURN || key->wParam == VK_SPACE))
        result |= DLGC_WANTMESSAGE;
      return true;
    }
    case WM_KEYDOWN:
      if (wp == VK_RETURN || wp == VK_SPACE) {
        if (onClick) onClick();
        result = 0;
        return true;
      }
      return false;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_UPDATEUISTATE:
      repaint();
      return false;
    default:
      return false;
  }
}

bool Label::onCommand(WORD code) {
  if (code == STN_CLICKED && onClick) {
    onClick();
    return true;
  }
  return false;
}

bool Label::onDrawItem(DRAWITEMSTRUCT& dis) {
  const RECT& r = dis.rcItem;
  const int w = r.right - r.left, h = r.bottom - r.top;
  if (w <= 0 || h <= 0) return true;
  // Background and text go to a bitmap first and reach the screen in one copy.
  UniqueMemDc mem(::CreateCompatibleDC(dis.hDC));
  UniqueBitmap bitmap(::CreateCompatibleBitmap(dis.hDC, w, h));
  if (!mem || !bitmap) return true;
  SelectObjectScope useBitmap(mem.get(), bitmap.get());
  RECT area{0, 0, w, h};
  ::FillRect(mem.get(), &area, colorBrush(mem.get(), background_));
  if (backdrop_ && backdrop_->handle()) {
    // The picture of the control beneath, placed as it lies on the screen.
    POINT origin{0, 0};
    ::MapWindowPoints(backdrop_->handle(), hwnd_, &origin, 1);
    POINT old{};
    ::SetViewportOrgEx(mem.get(), origin.x, origin.y, &old);
    ::SendMessageW(backdrop_->handle(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(mem.get()), PRF_CLIENT);
    ::SetViewportOrgEx(mem.get(), old.x, old.y, nullptr);
  }
  HGDIOBJ font = reinterpret_cast<HGDIOBJ>(::SendMessageW(hwnd_, WM_GETFONT, 0, 0));
  SelectObjectScope useFont(mem.get(), font ? font : ::GetStockObject(DEFAULT_GUI_FONT));
  ::SetBkMode(mem.get(), TRANSPARENT);
  ::SetTextColor(mem.get(),
                 (dis.itemState & ODS_DISABLED) ? ::GetSysColor(COLOR_GRAYTEXT) : rgbOf(textColor()));
  const std::wstring text = toWide(caption_);
  ::DrawTextW(mem.get(), text.c_str(), static_cast<int>(text.size()), &area,
              DT_NOPREFIX | DT_WORDBREAK | (align_ == Align::Center ? DT_CENTER : DT_LEFT));
  // The focus of a link, where the keyboard brought it (the system hides it after mouse use).
  if (clickable_ && ::GetFocus() == hwnd_ && !(::SendMessageW(hwnd_, WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS))
    ::DrawFocusRect(mem.get(), &area);
  ::BitBlt(dis.hDC, r.left, r.top, w, h, mem.get(), 0, 0, SRCCOPY);
  return true;
}

}  // namespace quorvel::ui
