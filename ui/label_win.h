#pragma once
#include <functional>

#include "ui/control_win.h"

namespace quorvel::ui {

// Static text, drawn by the label itself in one pass, so that a label that changes ten times a
// second does not flicker. Clickable, with the hand cursor, when made with `clickable`.
class Label : public Control {
 public:
  enum class Align { Left, Center };
  Label(Component* owner, std::string name, DesignRect rect, std::u16string caption,
        Align align = Align::Left, Color color = clWindowText, bool bold = false, bool clickable = false);
  ComponentKind kind() const override { return ComponentKind::Label; }
  bool onCommand(WORD code) override;
  bool onDrawItem(DRAWITEMSTRUCT& dis) override;
  HCURSOR cursor() const override;
  // A clickable label reads as a link and is pressed from the keyboard like a button.
  std::optional<AccessibleFacts> accessibleFacts() const override;
  long accessibleRole() const override { return clickable_ ? ROLE_SYSTEM_LINK : ROLE_SYSTEM_STATICTEXT; }
  bool filterMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;
  // An unchanged text is not drawn again.
  void setCaption(const std::u16string& text) override;

  // Each change repaints the label.
  Color color() const { return color_; }
  void setColor(Color color);
  Color background() const { return background_; }
  void setBackground(Color background);
  bool bold() const { return bold_; }
  void setBold(bool bold);
  bool underline() const { return underline_; }
  void setUnderline(bool underline);
  // The control the label stands on: its picture shows behind the text in place of the label's
  // background colour, and the label stays above it. Set before the windows are created.
  void setBackdrop(Control* under) { backdrop_ = under; }

  std::function<void()> onClick;

 protected:
  void create() override;
  void applyFont() override;

 private:
  void repaint();
  // The window's text colour, the default, follows the background: on a button face, the button
  // face's text colour.
  Color textColor() const { return color_ == clWindowText ? textColorOn(background_) : color_; }

  Color color_;
  Color background_ = clWindow;
  Align align_;
  bool bold_, clickable_;
  bool underline_ = false;
  UniqueFont boldFont_;  // the form's font made bold or underlined
  Control* backdrop_ = nullptr;
};

}  // namespace quorvel::ui
