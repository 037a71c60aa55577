#include "ui/translate_component.h"

#include "support/translate.h"

namespace quorvel {

namespace {

void translateMenuItems(ui::Component& parent) {
  for (const auto& child : parent.components()) {
    if (child->kind() != ui::ComponentKind::MenuItem) continue;
    child->setCaption(Translate(child->caption()));
    translateMenuItems(*child);
  }
}

bool hasCaption(ui::ComponentKind kind) {
  return kind != ui::ComponentKind::PopupMenu && kind != ui::ComponentKind::ListBox;
}

}  // namespace

void TranslateComponent(ui::Component* component, std::u16string_view language) {
  if (!language.empty()) setCurrentLanguage(std::u16string(language));
  if (!component) return;
  const ui::ComponentKind kind = component->kind();
  if (kind == ui::ComponentKind::ComboBox) {
    // setItemTexts keeps the selected index, so the picker still shows the same choice.
    std::vector<std::u16string> items = component->itemTexts();
    for (auto& item : items) item = Translate(item);
    component->setItemTexts(std::move(items));
    return;
  }
  if (kind == ui::ComponentKind::PopupMenu) translateMenuItems(*component);
  if (hasCaption(kind)) {
    const std::u16string caption = component->caption();
    // Window titles stay English outside Korean; the main window sets its own title afterwards.
    const std::u16string translated = kind == ui::ComponentKind::Form && currentLanguage() != u"ko"
                                          ? Translate(caption, u"en")
                                          : Translate(caption);
    if (translated != caption) component->setCaption(translated);
  }
  // Menu items owned here were already translated through their popup menu; translating them
  // again is harmless because a translated text finds its own block.
  for (const auto& child : component->components()) TranslateComponent(child.get(), language);
}

}  // namespace quorvel
