/*
 * Declares a check box that keeps its ticked state whether or not its window exists and reports
 * that state to screen readers.
 */
#pragma once
#include <functional>

#include "ui/control_win.h"

namespace quorvel::ui {

class CheckBox : public Control {
 public:
  CheckBox(Component* owner, std::string name, DesignRect rect, std::u16string caption);
  bool checked() const;
  long accessibleRole() const override { return ROLE_SYSTEM_CHECKBUTTON; }
  std::optional<AccessibleFacts> accessibleFacts() const override;
  void setChecked(bool checked);
  bool onCommand(WORD code) override;
  HBRUSH onCtlColor(HDC dc) override;
  std::function<void()> onClick;

 protected:
  void create() override;

 private:
  // The state that answers before the window is created; each click refreshes it.
  bool checked_ = false;
};

}  // namespace quorvel::ui
