#pragma once
#include "ui/control_win.h"

namespace quorvel::ui {

// A plain container in the window colour (white in the default theme); a card panel shows exactly one of its
// cards.
class Panel : public Control {
 public:
  Panel(Component* owner, std::string name, DesignRect rect);
  ComponentKind kind() const override { return ComponentKind::Panel; }
  void layout() override;
  Color background = clWindow;

 protected:
  void create() override;

 private:
  static LRESULT CALLBACK wndProc(HWND, UINT, WPARAM, LPARAM) noexcept;
};

}  // namespace quorvel::ui
