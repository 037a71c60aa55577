#pragma once
#include <windows.h>

#include "ui/control_win.h"

namespace quorvel::ui {

// One of the system's icons (IDI_WARNING ...) at the large-icon size, as message boxes show them.
class IconView : public Control {
 public:
  IconView(Component* owner, std::string name, DesignRect rect, const wchar_t* systemIcon);
  HBRUSH onCtlColor(HDC dc) override;

 protected:
  void create() override;

 private:
  const wchar_t* icon_;
};

}  // namespace quorvel::ui
