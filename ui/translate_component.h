#pragma once
#include <string_view>

#include "ui/component.h"

namespace quorvel {

// Translates a component and everything it owns: captions, combo box items (the selection is
// kept) and popup menu items. A non-empty language first becomes the current language; children
// are translated with the same argument. Forms are titled in English in every language but Korean.
void TranslateComponent(ui::Component* component, std::u16string_view language = {});
inline void TranslateComponent(ui::Component& component, std::u16string_view language = {}) {
  TranslateComponent(&component, language);
}

}  // namespace quorvel
