#pragma once
#include "ui/control_win.h"

namespace quorvel::ui {

// A filled rectangle or circle.
class Shape : public Control {
 public:
  enum class Kind { Rectangle, Circle };
  Shape(Component* owner, std::string name, DesignRect rect, Kind kind, COLORREF fill,
        COLORREF pen = RGB(0, 0, 0));
  void setFill(COLORREF fill);
  COLORREF fill() const { return fill_; }
  // A shape that stands for something (the colour swatch) is a picture with the name it is given.
  long accessibleRole() const override { return accessibleName ? ROLE_SYSTEM_GRAPHIC : 0; }

 protected:
  void create() override;

 private:
  static LRESULT CALLBACK wndProc(HWND, UINT, WPARAM, LPARAM) noexcept;
  void paint(HDC target) const;
  Kind kind_;
  COLORREF fill_, pen_;
};

}  // namespace quorvel::ui
