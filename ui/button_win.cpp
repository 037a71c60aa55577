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
  createWindow(L"BUTTON", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON);
}

bool Button::onCommand(WORD code) {
  if (code != BN_CLICKED) return false;
  click();
  return true;
}

}  // namespace quorvel::ui
