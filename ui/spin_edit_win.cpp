/*
 * Builds a number field from a system edit and an up-down control placed beside it as a sibling.
 * The up-down writes its position into the edit as text, so value() reads the edit's text; before
 * the window exists, initial_ holds the value, and create() shows it. onCommand rewrites a number
 * outside the range when the edit loses the focus.
 */
#include "ui/spin_edit_win.h"

#include <commctrl.h>

#include <string>

#include "support/strings.h"
#include "ui/form_win.h"
#include "ui/spin_value.h"
#include "ui/window_class_win.h"
#include "support/wide_strings_win.h"

namespace quorvel::ui {

namespace {
// The up-down's width in design pixels; the edit takes the rest of the field.
constexpr int kUpDownWidth = 16;
}  // namespace

SpinEdit::SpinEdit(Component* owner, std::string name, DesignRect rect, int minValue, int maxValue, int value)
    : Control(owner, std::move(name), rect),
      min_(minValue),
      max_(maxValue),
      initial_(clampSpinValue(value, minValue, maxValue)) {}

SpinEdit::~SpinEdit() {
  // The up-down is a child of the parent, not of the edit, so it is destroyed here.
  if (upDown_ && ::IsWindow(upDown_)) ::DestroyWindow(upDown_);
}

void SpinEdit::create() {
  createWindow(L"EDIT", WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE);
  // The up-down is the edit's sibling, so that the parent hears of both.
  upDown_ = ui::createWindow(0, UPDOWN_CLASSW, L"",
                             WS_CHILD | WS_VISIBLE | UDS_SETBUDDYINT | UDS_ARROWKEYS | UDS_NOTHOUSANDS, 0, 0,
                             scale(kUpDownWidth), scale(rect_.h), parentHandle());
  ::SendMessageW(upDown_, UDM_SETBUDDY, reinterpret_cast<WPARAM>(hwnd_), 0);
  ::SendMessageW(upDown_, UDM_SETRANGE32, static_cast<WPARAM>(min_), static_cast<LPARAM>(max_));
  showValue(initial_);
}

void SpinEdit::layout() {
  Control::layout();
  // Example: a field 100 pixels wide with a 16-pixel up-down gets an 84-pixel edit, and the
  // up-down sits 84 pixels right of the field's left edge.
  const int width = scaledWidth(), upDown = scale(kUpDownWidth);
  ::SetWindowPos(hwnd_, nullptr, 0, 0, width - upDown, scale(rect_.h),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  ::SetWindowPos(upDown_, hwnd_, scale(rect_.x) + width - upDown, scale(rect_.y), upDown, scale(rect_.h),
                 SWP_NOACTIVATE);
}

void SpinEdit::setVisible(bool visible) {
  Control::setVisible(visible);
  if (upDown_) ::ShowWindow(upDown_, visible ? SW_SHOWNA : SW_HIDE);
}

int SpinEdit::value() const {
  if (!hwnd_) return initial_;
  const int length = ::GetWindowTextLengthW(hwnd_);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  // The buffer leaves room for the terminator; resizing to the copied count drops it.
  text.resize(static_cast<std::size_t>(::GetWindowTextW(hwnd_, text.data(), length + 1)));
  return spinValueOf(fromWide(text), min_);
}

void SpinEdit::setValue(int value) {
  const int v = clampSpinValue(value, min_, max_);
  if (!hwnd_) {
    initial_ = v;
    return;
  }
  showValue(v);
}

void SpinEdit::showValue(int value) {
  ::SetWindowTextW(hwnd_, std::to_wstring(value).c_str());
  if (upDown_) ::SendMessageW(upDown_, UDM_SETPOS32, 0, value);
}

bool SpinEdit::onCommand(WORD code) {
  switch (code) {
    case EN_KILLFOCUS: {
      // Only a number outside the range is rewritten; a text that is not one stays as typed.
      const int v = value();
      if (v != clampSpinValue(v, min_, max_)) showValue(clampSpinValue(v, min_, max_));
      return true;
    }
    case EN_CHANGE:
      // Setting the text from code also sends EN_CHANGE, so setValue on a created field reaches
      // onChange too.
      if (onChange) onChange();
      return true;
    default:
      return false;
  }
}

}  // namespace quorvel::ui
