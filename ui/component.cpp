#include "ui/component.h"

namespace quorvel::ui {

Component::Component(Component* owner, std::string name) : owner_(owner), name_(std::move(name)) {}

Component::~Component() {
  while (!owned_.empty()) owned_.pop_back();
}

bool Component::destroyOwned(const Component* child) {
  for (auto it = owned_.begin(); it != owned_.end(); ++it) {
    if (it->get() != child) continue;
    // Out of the list first: the child's destructor may look at its owner's components.
    std::unique_ptr<Component> doomed = std::move(*it);
    owned_.erase(it);
    doomed.reset();
    return true;
  }
  return false;
}

Component* Component::findComponent(std::string_view name) const {
  for (const auto& c : owned_)
    if (c->name() == name) return c.get();
  return nullptr;
}

}  // namespace quorvel::ui
