#pragma once
#include <functional>

#include "ui/control_win.h"

namespace quorvel::ui {

// A number field: an edit with an up-down beside it, holding min ... max. A value set by code is
// brought into the range at once; a typed one when the field loses the focus. Reading gives the
// number in the text as it stands, or the minimum when the text is not a number.
class SpinEdit : public Control {
 public:
  long accessibleRole() const override { return ROLE_SYSTEM_TEXT; }
  SpinEdit(Component* owner, std::string name, DesignRect rect, int minValue, int maxValue, int value);
  ~SpinEdit() override;

  int value() const;
  void setValue(int value);
  int minValue() const { return min_; }
  int maxValue() const { return max_; }
  HWND upDownHandle() const { return upDown_; }

  void layout() override;
  void setVisible(bool visible);
  bool onCommand(WORD code) override;

  // The text changed, by typing or by the up-down.
  std::function<void()> onChange;

 protected:
  void create() override;

 private:
  void showValue(int value);
  int min_, max_, initial_;
  HWND upDown_ = nullptr;
};

}  // namespace quorvel::ui
