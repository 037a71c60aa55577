#include "ui/icon_view_win.h"

#include <utility>

namespace quorvel::ui {

IconView::IconView(Component* owner, std::string name, DesignRect rect, const wchar_t* systemIcon)
    : Control(owner, std::move(name), rect), icon_(systemIcon) {}

void IconView::create() {
  createWindow(L"STATIC", WS_VISIBLE | SS_ICON | SS_CENTERIMAGE);
  // A shared system icon: the system keeps it, nothing to free.
  ::SendMessageW(hwnd_, STM_SETICON, reinterpret_cast<WPARAM>(::LoadIconW(nullptr, icon_)), 0);
}

}  // namespace quorvel::ui
