#pragma once
#include "ui/panel_win.h"

namespace quorvel::ui {

// A framed, captioned group. It is a panel (so its controls' notifications reach their
// objects) with the system's group frame drawn inside it.
class GroupBox : public Panel {
 public:
  long accessibleRole() const override { return ROLE_SYSTEM_GROUPING; }
  GroupBox(Component* owner, std::string name, DesignRect rect, std::u16string caption);
  void setCaption(const std::u16string& text) override;
  void layout() override;

 protected:
  void create() override;

 private:
  HWND frame_ = nullptr;
};

}  // namespace quorvel::ui
