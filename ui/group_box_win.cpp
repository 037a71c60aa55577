/*
 * Gives a panel a system group frame with a caption: the panel's own window is created first, then
 * a BUTTON child in the group-box style covering the whole panel. On every layout the frame is
 * resized to the panel, pushed beneath its sibling controls and given the form's font. Caption
 * changes go to the frame's text.
 */
#include "ui/group_box_win.h"

#include <algorithm>

#include "ui/application_win.h"
#include "ui/form_win.h"
#include "ui/window_class_win.h"
#include "support/wide_strings_win.h"

namespace quorvel::ui {

GroupBox::GroupBox(Component* owner, std::string name, DesignRect rect, std::u16string caption)
    : Panel(owner, std::move(name), rect) {
  caption_ = std::move(caption);
}

void GroupBox::create() {
  Panel::create();
  // Created before the group's controls, so it lies beneath them.
  frame_ = ui::createWindow(0, L"BUTTON", toWide(caption_).c_str(), WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 0, 0,
                            scale(rect_.w), scale(rect_.h), hwnd_);
}

void GroupBox::layout() {
  Panel::layout();
  ::SetWindowPos(frame_, HWND_BOTTOM, 0, 0, scale(rect_.w), scale(rect_.h), SWP_NOACTIVATE);
  if (const Form* f = form()) ::SendMessageW(frame_, WM_SETFONT, reinterpret_cast<WPARAM>(f->font()), TRUE);
}

void GroupBox::setCaption(const std::u16string& text) {
  // The stored caption is what create gives a frame made later, so setting it before the window
  // exists still shows.
  Component::setCaption(text);
  if (frame_) ::SetWindowTextW(frame_, toWide(text).c_str());
}

}  // namespace quorvel::ui
