/*
 * Declares a push button whose BN_CLICKED command calls onClick.
 */
#pragma once
#include <functional>

#include "ui/control_win.h"

namespace quorvel::ui {

class Button : public Control {
 public:
  long accessibleRole() const override { return ROLE_SYSTEM_PUSHBUTTON; }
  Button(Component* owner, std::string name, DesignRect rect, std::u16string caption);
  ComponentKind kind() const override { return ComponentKind::Button; }
  bool onCommand(WORD code) override;
  bool filterMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;
  // Lets code press the button without the user; nothing happens when no handler is set.
  void click() {
    if (onClick) onClick();
  }
  std::function<void()> onClick;

 protected:
  void create() override;
};

}  // namespace quorvel::ui
