#include "ui/combo_box_win.h"
#include "support/wide_strings_win.h"

namespace quorvel::ui {

namespace {
// The edit field's height in design pixels: with the borders the closed list is 22 high.
constexpr int kItemHeight = 16;
}  // namespace

ComboBox::ComboBox(Component* owner, std::string name, DesignRect rect, std::vector<std::u16string> items,
                   bool visible)
    : Control(owner, std::move(name), rect), items_(std::move(items)), initiallyVisible_(visible) {}

void ComboBox::create() {
  // The height given to CreateWindow is that of the dropped list.
  const DesignRect keep = rect_;
  createWindow(L"COMBOBOX", (initiallyVisible_ ? WS_VISIBLE : 0) | WS_TABSTOP | WS_VSCROLL |
                                CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS);
  rect_ = keep;
  fill();
}

void ComboBox::layout() {
  if (!hwnd_) create();
  ::SetWindowPos(hwnd_, nullptr, scale(rect_.x), scale(rect_.y), scaledWidth(),
                 scale(rect_.h) + scale(kItemHeight) * 12, SWP_NOZORDER | SWP_NOACTIVATE);
  applyFont();
  // The closed picker is its selection field and the control's own borders. The borders are
  // the system's to choose (they may or may not grow with the dpi), so the field set first is
  // corrected by what the closed picker then measures. (The field height read back is no help:
  // not every system answers with the height it was given.)
  int field = scale(rect_.h) - 6;
  for (int pass = 0; pass < 3; ++pass) {
    ::SendMessageW(hwnd_, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), field);
    RECT closed{};
    ::GetWindowRect(hwnd_, &closed);
    const int off = scale(rect_.h) - (closed.bottom - closed.top);
    if (off == 0) break;
    field += off;
  }
  ::SendMessageW(hwnd_, CB_SETITEMHEIGHT, 0, scale(kItemHeight));
  // A picker narrowed beside a companion still drops its list at its full width.
  ::SendMessageW(hwnd_, CB_SETDROPPEDWIDTH, scale(rect_.w), 0);
}

void ComboBox::fill() {
  if (!hwnd_) return;
  ::SendMessageW(hwnd_, CB_RESETCONTENT, 0, 0);
  for (const auto& item : items_)
    ::SendMessageW(hwnd_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(toWide(item).c_str()));
  ::SendMessageW(hwnd_, CB_SETCURSEL, static_cast<WPARAM>(index_), 0);
}

void ComboBox::setItems(std::vector<std::u16string> items) {
  const int keep = itemIndex();
  items_ = std::move(items);
  index_ = keep < static_cast<int>(items_.size()) ? keep : -1;
  fill();
}

void ComboBox::addItem(std::u16string item) {
  items_.push_back(std::move(item));
  if (hwnd_) ::SendMessageW(hwnd_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(toWide(items_.back()).c_str()));
}

int ComboBox::itemIndex() const {
  if (!hwnd_) return index_;
  return static_cast<int>(::SendMessageW(hwnd_, CB_GETCURSEL, 0, 0));
}

void ComboBox::setItemIndex(int index) {
  index_ = index >= 0 && index < static_cast<int>(items_.size()) ? index : -1;
  if (hwnd_) ::SendMessageW(hwnd_, CB_SETCURSEL, static_cast<WPARAM>(index_), 0);
}

std::u16string ComboBox::text() const {
  const int i = itemIndex();
  return i >= 0 && i < static_cast<int>(items_.size()) ? items_[i] : std::u16string();
}

bool ComboBox::onCommand(WORD code) {
  if (code != CBN_SELCHANGE) return false;
  index_ = itemIndex();
  if (onChange) onChange();
  return true;
}

bool ComboBox::onDrawItem(DRAWITEMSTRUCT& dis) {
  const int i = static_cast<int>(dis.itemID);
  const std::u16string text = i >= 0 && i < static_cast<int>(items_.size()) ? items_[i] : std::u16string();
  if (onDraw)
    onDraw(dis, text);
  else
    drawItem(dis, text);
  return true;
}

void ComboBox::drawItem(DRAWITEMSTRUCT& dis, const std::u16string& text) {
  const bool selected = dis.itemState & ODS_SELECTED;
  ::FillRect(dis.hDC, &dis.rcItem, ::GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  ::SetBkMode(dis.hDC, TRANSPARENT);
  ::SetTextColor(dis.hDC, ::GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  const std::wstring w = toWide(text);
  // The text keeps the system's edge width from the list's border, at the item's dpi, and stands
  // in the middle of the item's height.
  const UINT dpi = ::GetDpiForWindow(dis.hwndItem);
  RECT r = dis.rcItem;
  r.left += ::GetSystemMetricsForDpi(SM_CXEDGE, dpi ? dpi : USER_DEFAULT_SCREEN_DPI);
  ::DrawTextW(dis.hDC, w.c_str(), static_cast<int>(w.size()), &r,
              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_NOCLIP);
  if ((dis.itemState & ODS_FOCUS) && !(dis.itemState & ODS_NOFOCUSRECT))
    ::DrawFocusRect(dis.hDC, &dis.rcItem);
}

}  // namespace quorvel::ui
