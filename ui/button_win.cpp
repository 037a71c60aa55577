#include "ui/button_win.h"

#include <algorithm>

#include "ui/application_win.h"
#include "ui/form_win.h"
#include "ui/window_class_win.h"

namespace quorvel::ui {

Button::Button(Component* owner, std::string name, DesignRect rect, std::u16string caption)
    : Control(owner, std::move(name), rect) {
  caption_ = std::move(caption);
}

void Button::create() {
  const Form* f = form();
  const bool isDefault = f && f->defaultButton() == this;
  createWindow(L"BUTTON", WS_VISIBLE | WS_TABSTOP | (isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON));
  // Enter and Escape find the form's buttons by the system's identifiers: Escape the one of
  // IDCANCEL, Enter the one the form names (the default button, which may be the same).
  if (f && f->cancelButton() == this)
    ::SetWindowLongPtrW(hwnd_, GWLP_ID, IDCANCEL);
  else if (isDefault)
    ::SetWindowLongPtrW(hwnd_, GWLP_ID, IDOK);
}

bool Button::filterMessage(UINT msg, WPARAM, LPARAM, LRESULT&) {
  if (msg == WM_SETFOCUS || msg == WM_KILLFOCUS)
    if (Form* f = form()) f->buttonFocus(this, msg == WM_SETFOCUS);
  return false;
}

bool Button::onCommand(WORD code) {
  if (code != BN_CLICKED) return false;
  click();
  return true;
}

}  // namespace quorvel::ui
