#pragma once
#include <functional>

#include "ui/control_win.h"

namespace quorvel::ui {

// Static text. Clickable when onClick is set.
class Label : public Control {
 public:
  enum class Align { Left, Center };
  Label(Component* owner, std::string name, DesignRect rect, std::u16string caption,
        Align align = Align::Left, COLORREF color = RGB(0, 0, 0), bool bold = false, bool notify = false);
  ComponentKind kind() const override { return ComponentKind::Label; }
  bool onCommand(WORD code) override;
  HBRUSH onCtlColor(HDC dc) override;
  std::function<void()> onClick;
  COLORREF color;
  COLORREF background = RGB(255, 255, 255);

 protected:
  void create() override;
  void applyFont() override;

 private:
  Align align_;
  bool bold_, notify_;
  UniqueGdiObject boldFont_, brush_;
};

}  // namespace quorvel::ui
