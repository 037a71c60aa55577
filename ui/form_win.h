#pragma once
#include <windows.h>

#include <functional>
#include <string>

#include "support/handles_win.h"
#include "ui/component.h"
#include "ui/system_color.h"

namespace quorvel::ui {

struct FormStyle {
  std::wstring className;  // registered once per class
  DWORD style = WS_CAPTION | WS_SYSMENU;
  DWORD exStyle = 0;
  int clientWidth = 0, clientHeight = 0;  // design pixels
  Color background = clWindow;            // white in the default theme
  int fontHeight = -12;                   // design pixels: Segoe UI 9 pt at 96 dpi
  std::wstring fontFace = L"Segoe UI";
  const wchar_t* cursor = IDC_ARROW;  // the class's cursor: a system cursor id
  // False: the background is never erased, for windows that paint every pixel themselves (no
  // flash of the background colour before the picture).
  bool eraseBackground = true;
};

// One top-level window with its own window class. Scales its design pixels to the dpi of the
// monitor it is on and lays its controls out again when that changes.
class Button;

class Form : public Component {
 public:
  Form(Component* owner, std::string name, FormStyle style);
  ~Form() override;

  ComponentKind kind() const override { return ComponentKind::Form; }
  HWND handle() const { return hwnd_; }
  // The form of a top-level window of this program, or null for any other window.
  static Form* fromHandle(HWND hwnd);
  int dpi() const { return dpi_; }
  int scale(int n) const;
  HFONT font() const { return font_.get(); }

  // Creates the window (hidden) and its controls' windows; call once the controls exist. Throws
  // Error when the system refuses a window.
  void createHandle(HWND owner);
  void show();
  void hide();
  // Shows the form and runs its own message loop until the form is hidden or destroyed; the
  // main form is disabled meanwhile.
  void showModal();
  bool modal() const { return modal_; }
  bool visible() const;
  void centerOnScreen();
  // Asks the form to close: the close query decides, as for the close box.
  void close();
  void setCaption(const std::u16string& text) override;
  Color background() const { return style_.background; }

  // The push buttons that Enter and Escape press, as in a dialog box; either may be null. The
  // default one shows the system's default mark, which moves to another push button of the form
  // while that one has the focus (Enter then presses it). Set them before the window is created.
  void setDefaultButton(Button* button) { defaultButton_ = button; }
  void setCancelButton(Button* button) { cancelButton_ = button; }
  Button* defaultButton() const { return defaultButton_; }
  Button* cancelButton() const { return cancelButton_; }
  // A push button of the form gained or lost the focus: the default mark follows.
  void buttonFocus(Button* button, bool gained);

  std::function<void(int button, POINT screen)> onMouseUp;

 protected:
  virtual LRESULT handleMessage(UINT msg, WPARAM wp, LPARAM lp);
  // True: the window is destroyed. False: it stays.
  virtual bool onCloseQuery() { return true; }
  virtual void onDestroy() {}
  // Whether activating the form gives the keyboard focus back to the control that last had it
  // (the first stop of the Tab key the first time), as a dialog box does. A window that takes the
  // keys itself (drawn over the screen) keeps the focus on itself.
  virtual bool focusesControls() const { return true; }
  // The menu key or Shift+F10 with the focus on `target` (a control of the form, or the form):
  // what a right click there does, at the control. The control's own right-click handler, else
  // that of the panel it lies on, else the form's.
  virtual void keyboardMenu(HWND target);
  // The point where a menu opened from the keyboard for `target` appears: below the control's
  // left edge, or the form's client origin.
  POINT keyboardMenuPoint(HWND target) const;
  // Places the window for a new dpi; `suggested` is the system's rectangle. The form takes it and
  // sizes its client area to the design; a form placed in physical pixels keeps its bounds.
  virtual void placeForDpi(const RECT& suggested);
  void layoutControls();
  // The system's colours or its contrast theme changed: every control has been told and the
  // whole window is painted again. A form that keeps something made from the colours renews it
  // here.
  virtual void onColorsChanged() {}

 private:
  static LRESULT CALLBACK wndProc(HWND, UINT, WPARAM, LPARAM) noexcept;
  UniqueFont makeFont() const;
  void colorsChanged();
  // The system controls of the form without their visual style while the colours are a contrast
  // theme's, with it otherwise.
  void styleControlsForColors();
  void sizeToClient();

  FormStyle style_;
  HWND hwnd_ = nullptr;
  int dpi_ = 96;
  bool modal_ = false;
  bool classicControls_ = false;  // the controls' visual style is off
  UniqueFont font_;
  Button* defaultButton_ = nullptr;
  Button* cancelButton_ = nullptr;
  HWND lastFocus_ = nullptr;  // the control that had the focus when the form was last deactivated
};

}  // namespace quorvel::ui
