#pragma once
#include "ui/control_win.h"

namespace quorvel::ui {

// A plain white container; a card panel shows exactly one of its cards.
class Panel : public Control {
 public:
  Panel(Component* owner, std::string name, DesignRect rect);
  ComponentKind kind() const override { return ComponentKind::Panel; }
  void layout() override;
  COLORREF background = RGB(255, 255, 255);

 protected:
  void create() override;

 private:
  static LRESULT CALLBACK wndProc(HWND, UINT, WPARAM, LPARAM) noexcept;
};

}  // namespace quorvel::ui
