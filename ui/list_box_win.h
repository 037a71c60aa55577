/*
 * Declares an owner-drawn list whose strings live in the object, with each item's painting handed
 * to a callback together with its text and an optional font face and height of its own.
 */
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "ui/control_win.h"

namespace quorvel::ui {

// A list drawn by its owner, with a fixed item height.
class ListBox : public Control {
 public:
  long accessibleRole() const override { return ROLE_SYSTEM_LIST; }
  // An empty fontFace keeps the form's font; fontHeight is in design pixels.
  ListBox(Component* owner, std::string name, DesignRect rect, int itemHeight, std::wstring fontFace = L"",
          int fontHeight = -12);
  ComponentKind kind() const override { return ComponentKind::ListBox; }
  const std::vector<std::u16string>& items() const { return items_; }
  void insert(int index, std::u16string item);
  void remove(int index);
  int itemIndex() const;
  void setItemIndex(int index);
  bool onDrawItem(DRAWITEMSTRUCT& dis) override;
  void layout() override;
  // The only painting an item gets: the callback must fill its rcItem, including selection and
  // focus marks.
  std::function<void(DRAWITEMSTRUCT&, const std::u16string&)> onDraw;

 protected:
  void create() override;
  void applyFont() override;

 private:
  std::vector<std::u16string> items_;
  int itemHeight_;
  std::wstring fontFace_;
  int fontHeight_;
  UniqueFont font_;
};

}  // namespace quorvel::ui
