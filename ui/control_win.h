#pragma once
#include <windows.h>

#include <oleacc.h>

#include <functional>
#include <optional>
#include <string>

#include "support/handles_win.h"
#include "ui/accessible_win.h"
#include "ui/component.h"
#include "ui/system_color.h"

namespace quorvel::ui {

class Form;

// Place and size in design pixels (96 dpi), relative to the parent's client area.
struct DesignRect {
  int x = 0, y = 0, w = 0, h = 0;
};

// A child window owned by a form or by a panel. The parent window routes notifications
// (commands, owner drawing, colours) to the control object, found through a window property.
class Control : public Component {
 public:
  Control(Component* owner, std::string name, DesignRect rect);
  ~Control() override;

  HWND handle() const { return hwnd_; }
  Form* form() const;
  HWND parentHandle() const;
  int scale(int n) const;

  bool visible() const;
  void setVisible(bool visible);
  bool enabled() const;
  void setEnabled(bool enabled);
  void setCaption(const std::u16string& text) override;
  const DesignRect& designRect() const { return rect_; }
  // Sets the width in design pixels, as the layout gives them: it scales with the form's dpi
  // now and after every dpi change.
  void setDesignWidth(int designPixels);
  // The width for the form's current dpi: the one set by code, else the layout's.
  int scaledWidth() const;

  // Creates the window on first use (throwing Error when the system refuses it), places it for
  // the form's dpi and gives it the form's font; then lays out the controls it owns.
  virtual void layout();

  virtual bool onCommand(WORD /*code*/) { return false; }
  virtual bool onDrawItem(DRAWITEMSTRUCT&) { return false; }
  virtual HBRUSH onCtlColor(HDC) { return nullptr; }
  // The mouse cursor over the control; null: the window class's own.
  virtual HCURSOR cursor() const { return nullptr; }
  // The colour of what the control stands on: its panel's, else its form's.
  Color backgroundBehind() const;
  // A message to the control's own window before the window has it; true: answered with `result`.
  virtual bool filterMessage(UINT /*msg*/, WPARAM /*wp*/, LPARAM /*lp*/, LRESULT& /*result*/) {
    return false;
  }

  // What a screen reader is told of the control beyond its window class's own answers (a painted
  // control's name and role, a link's role); nothing: the system's answers alone.
  virtual std::optional<AccessibleFacts> accessibleFacts() const;
  // The control's name for a screen reader where no label beside it or text of its own names it
  // (translated by whoever sets it); null: the system's name.
  std::function<std::wstring()> accessibleName;
  // The role of what the control is (ROLE_SYSTEM_...), told by the control itself: not every
  // system's standard objects tell it from the window class. 0: none of its own.
  virtual long accessibleRole() const { return 0; }

  // Mouse button released over the control: (button, screen point). Null: the parent gets it.
  std::function<void(int button, POINT screen)> onMouseUp;
  // Mouse button pressed on the control: (button, screen point). Set: the control itself does
  // nothing more with the press.
  std::function<void(int button, POINT screen)> onMouseDown;

  // Routes a notification from a child window to its control object; true when handled.
  static bool reflect(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result);
  static Control* fromHandle(HWND hwnd);

 protected:
  virtual void create() = 0;
  void createWindow(const wchar_t* className, DWORD style, DWORD exStyle = 0);
  virtual void applyFont();
  static LRESULT CALLBACK subclassProc(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR) noexcept;

  DesignRect rect_;
  HWND hwnd_ = nullptr;
  int designWidth_ = -1;  // set by code; -1: the layout's
  bool refocus_ = false;  // disabled while it had the focus
};

}  // namespace quorvel::ui
