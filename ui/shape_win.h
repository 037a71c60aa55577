#pragma once
#include "ui/control_win.h"

namespace quorvel::ui {

// A filled rectangle or circle. Its fill and pen are what it shows (a colour, a badge) and stay as
// given; around a circle shows the colour of what it stands on, and the pen by default is the
// window's text colour, so that an outline stays visible on the theme's background.
class Shape : public Control {
 public:
  enum class Kind { Rectangle, Circle };
  Shape(Component* owner, std::string name, DesignRect rect, Kind kind, Color fill, Color pen = clWindowText);
  void setFill(Color fill);
  Color fill() const { return fill_; }
  // A shape that stands for something (the colour swatch) is a picture with the name it is given.
  long accessibleRole() const override { return accessibleName ? ROLE_SYSTEM_GRAPHIC : 0; }

 protected:
  void create() override;

 private:
  static LRESULT CALLBACK wndProc(HWND, UINT, WPARAM, LPARAM) noexcept;
  void paint(HDC target) const;
  Kind kind_;
  Color fill_, pen_;
};

}  // namespace quorvel::ui
