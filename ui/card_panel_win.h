/*
 * A panel whose cards are shown one at a time.
 */
#pragma once
#include <vector>

#include "ui/panel_win.h"

namespace quorvel::ui {

class CardPanel : public Panel {
 public:
  using Panel::Panel;
  Panel& addCard(std::string name);
  int activeCard() const { return active_; }
  void setActiveCard(int index);

 private:
  // Points to cards that this panel owns through add.
  std::vector<Panel*> cards_;
  int active_ = 0;
};

}  // namespace quorvel::ui
