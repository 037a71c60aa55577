#pragma once
#include <functional>
#include <string>

#include "ui/control_win.h"

namespace quorvel::ui {

// A one-line text box.
class Edit : public Control {
 public:
  long accessibleRole() const override { return ROLE_SYSTEM_TEXT; }
  Edit(Component* owner, std::string name, DesignRect rect, std::u16string text);
  ComponentKind kind() const override { return ComponentKind::Other; }

  std::wstring text() const;
  void setText(const std::wstring& text);
  // Takes the keyboard focus.
  void setFocus();
  bool focused() const;

  // A key pressed in the box; true: consumed, the box does nothing with it (nor with its character).
  std::function<bool(UINT virtualKey)> onKeyDown;

 protected:
  void create() override;
  bool filterMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

 private:
  // The character of the last consumed key, swallowed when it follows (no beep for Enter).
  WPARAM consumedChar_ = 0;
};

}  // namespace quorvel::ui
