/*
 * Stacks panels the size of the card panel and shows one of them at a time.
 */
#include "ui/card_panel_win.h"

#include <algorithm>

#include "ui/application_win.h"
#include "ui/form_win.h"
#include "ui/window_class_win.h"

namespace quorvel::ui {

Panel& CardPanel::addCard(std::string name) {
  Panel& card = add<Panel>(std::move(name), DesignRect{0, 0, rect_.w, rect_.h});
  cards_.push_back(&card);
  return card;
}

void CardPanel::setActiveCard(int index) {
  active_ = index;
  // An index that names no card hides every card, and active_ still keeps that index.
  for (std::size_t i = 0; i < cards_.size(); ++i) cards_[i]->setVisible(static_cast<int>(i) == index);
}

}  // namespace quorvel::ui
