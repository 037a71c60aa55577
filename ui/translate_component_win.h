#pragma once
#include <string>
#include <string_view>

#include "ui/translate_component.h"

namespace quorvel {

// TranslateComponent for the system's wide strings.
inline void TranslateComponent(ui::Component& component, std::wstring_view language) {
  TranslateComponent(&component, std::u16string_view(std::u16string(language.begin(), language.end())));
}

}  // namespace quorvel
