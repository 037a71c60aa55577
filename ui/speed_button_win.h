#pragma once
#include <windows.h>

#include <functional>

#include "ui/control_win.h"

namespace quorvel::ui {

// A flat button that shows a glyph instead of a text: the glyph for the enabled state, and a
// separate one for the disabled state. It takes no focus.
class SpeedButton : public Control {
 public:
  long accessibleRole() const override { return ROLE_SYSTEM_PUSHBUTTON; }
  // Draws a glyph into `glyph` (a square of the button's glyph size, centred on the button).
  using DrawGlyph = std::function<void(HDC dc, const RECT& glyph, bool enabled)>;
  SpeedButton(Component* owner, std::string name, DesignRect rect, int glyphSize, DrawGlyph draw);
  ComponentKind kind() const override { return ComponentKind::Other; }
  bool onCommand(WORD code) override;
  bool onDrawItem(DRAWITEMSTRUCT& dis) override;
  void click() {
    if (onClick) onClick();
  }
  std::function<void()> onClick;
  Color background = clBtnFace;

 protected:
  void create() override;

 private:
  int glyphSize_;
  DrawGlyph draw_;
};

}  // namespace quorvel::ui
