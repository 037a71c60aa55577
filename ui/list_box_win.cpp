/*
 * Keeps items_ as the list's strings and mirrors each change into the LISTBOX window at the same
 * index; the style has no sorting, so the two orders always match. create copies items added
 * before the window existed. Item height and an optional font of its own are scaled to the form's
 * dpi at each layout and font change. Each item's drawing is handed to onDraw.
 */
#include "ui/list_box_win.h"

#include <utility>

#include "ui/form_win.h"
#include "support/wide_strings_win.h"

namespace quorvel::ui {

ListBox::ListBox(Component* owner, std::string name, DesignRect rect, int itemHeight, std::wstring fontFace,
                 int fontHeight)
    : Control(owner, std::move(name), rect),
      itemHeight_(itemHeight),
      fontFace_(std::move(fontFace)),
      fontHeight_(fontHeight) {}

void ListBox::create() {
  createWindow(L"LISTBOX", WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | WS_BORDER | LBS_OWNERDRAWFIXED |
                               LBS_HASSTRINGS | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT);
  // Items inserted while there was no window reach it here, in their order.
  for (const auto& item : items_)
    ::SendMessageW(hwnd_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(toWide(item).c_str()));
}

void ListBox::layout() {
  Control::layout();
  ::SendMessageW(hwnd_, LB_SETITEMHEIGHT, 0, scale(itemHeight_));
}

void ListBox::applyFont() {
  // No face of its own: the form's font, as any control.
  if (fontFace_.empty()) return Control::applyFont();
  LOGFONTW lf{};
  // The default height is negative, which LOGFONT reads as a character height rather than a cell
  // height.
  lf.lfHeight = scale(fontHeight_);
  lf.lfCharSet = DEFAULT_CHARSET;
  // At most LF_FACESIZE - 1 characters are copied into the zeroed structure, so the name always
  // ends in a null.
  wcsncpy(lf.lfFaceName, fontFace_.c_str(), LF_FACESIZE - 1);
  UniqueFont font(::CreateFontIndirectW(&lf));
  ::SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font.get()), TRUE);
  // The list holds the new font now; the old one may go.
  font_ = std::move(font);
}

void ListBox::insert(int index, std::u16string item) {
  // Any out-of-range index, -1 included, appends: with 3 items, index 7 becomes 3.
  if (index < 0 || index > static_cast<int>(items_.size())) index = static_cast<int>(items_.size());
  items_.insert(items_.begin() + index, item);
  if (hwnd_) ::SendMessageW(hwnd_, LB_INSERTSTRING, index, reinterpret_cast<LPARAM>(toWide(item).c_str()));
}

void ListBox::remove(int index) {
  // An index that names no item is ignored.
  if (index < 0 || index >= static_cast<int>(items_.size())) return;
  items_.erase(items_.begin() + index);
  if (hwnd_) ::SendMessageW(hwnd_, LB_DELETESTRING, index, 0);
}

int ListBox::itemIndex() const {
  // -1 without a window, and the list's own -1 when nothing is selected.
  return hwnd_ ? static_cast<int>(::SendMessageW(hwnd_, LB_GETCURSEL, 0, 0)) : -1;
}

void ListBox::setItemIndex(int index) {
  if (hwnd_) ::SendMessageW(hwnd_, LB_SETCURSEL, index, 0);
}

bool ListBox::onDrawItem(DRAWITEMSTRUCT& dis) {
  const int i = static_cast<int>(dis.itemID);
  // An empty list still asks to draw its focus with an itemID of -1; that area gets the window
  // colour.
  if (i < 0 || i >= static_cast<int>(items_.size())) {
    ::FillRect(dis.hDC, &dis.rcItem, ::GetSysColorBrush(COLOR_WINDOW));
    return true;
  }
  if (onDraw) onDraw(dis, items_[i]);
  return true;
}

}  // namespace quorvel::ui
