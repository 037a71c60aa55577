#include "ui/icon_view_win.h"

#include <utility>

#include "ui/form_win.h"
#include "ui/system_color_win.h"

namespace quorvel::ui {

IconView::IconView(Component* owner, std::string name, DesignRect rect, const wchar_t* systemIcon)
    : Control(owner, std::move(name), rect), icon_(systemIcon) {}

void IconView::create() {
  createWindow(L"STATIC", WS_VISIBLE | SS_ICON | SS_CENTERIMAGE);
  // A shared system icon: the system keeps it, nothing to free.
  ::SendMessageW(hwnd_, STM_SETICON, reinterpret_cast<WPARAM>(::LoadIconW(nullptr, icon_)), 0);
}

HBRUSH IconView::onCtlColor(HDC dc) {
  // Around the icon shows the colour of what it stands on, not the system's grey.
  const Color color = backgroundBehind();
  ::SetBkColor(dc, rgbOf(color));
  return colorBrush(dc, color);
}

}  // namespace quorvel::ui
