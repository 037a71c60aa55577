/*
 * Wraps a system auto-checkbox. Its state lives in the window once the window exists and in
 * checked_ before that. create copies checked_ into the new window, and each click copies the
 * window's state back before onClick runs. Its background and text colours come from what it
 * stands on.
 */
#include "ui/check_box_win.h"

#include <algorithm>

#include "ui/application_win.h"
#include "ui/form_win.h"
#include "ui/system_color_win.h"
#include "ui/window_class_win.h"

namespace quorvel::ui {

CheckBox::CheckBox(Component* owner, std::string name, DesignRect rect, std::u16string caption)
    : Control(owner, std::move(name), rect) {
  caption_ = std::move(caption);
}

void CheckBox::create() {
  createWindow(L"BUTTON", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX);
  ::SendMessageW(hwnd_, BM_SETCHECK, checked_ ? BST_CHECKED : BST_UNCHECKED, 0);
}

bool CheckBox::checked() const {
  return hwnd_ ? ::SendMessageW(hwnd_, BM_GETCHECK, 0, 0) == BST_CHECKED : checked_;
}

void CheckBox::setChecked(bool checked) {
  checked_ = checked;
  if (hwnd_) ::SendMessageW(hwnd_, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

std::optional<AccessibleFacts> CheckBox::accessibleFacts() const {
  auto facts = Control::accessibleFacts();
  // This applies only when the base class gave facts; screen readers are then told the box is
  // ticked.
  if (facts && checked()) facts->state = STATE_SYSTEM_CHECKED;
  return facts;
}

bool CheckBox::onCommand(WORD code) {
  if (code != BN_CLICKED) return false;
  // Kept current so that a window created again starts with the state the user left.
  checked_ = checked();
  if (onClick) onClick();
  return true;
}

HBRUSH CheckBox::onCtlColor(HDC dc) {
  // The colours of what the box stands on, and the text colour made for it.
  const Color back = backgroundBehind();
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, rgbOf(textColorOn(back)));
  return colorBrush(dc, back);
}

}  // namespace quorvel::ui
