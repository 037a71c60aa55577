/*
 * Wraps the system EDIT class as a one-line text box. caption_ holds the text before the window
 * exists, and text reads the live window afterwards. When onKeyDown is set, filterMessage makes
 * Enter reach the box and lets the callback consume keys. The character message that follows a
 * consumed key is then swallowed.
 */
#include "ui/edit_win.h"

#include <commctrl.h>

#include "ui/form_win.h"
#include "support/wide_strings_win.h"

namespace quorvel::ui {

Edit::Edit(Component* owner, std::string name, DesignRect rect, std::u16string text)
    : Control(owner, std::move(name), rect) {
  // Storing the text as the caption makes createWindow use it as the window's initial text.
  caption_ = std::move(text);
}

void Edit::create() {
  createWindow(L"EDIT", WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE);
}

std::wstring Edit::text() const {
  if (!hwnd_) return toWide(caption_);
  const int length = ::GetWindowTextLengthW(hwnd_);
  // The buffer has room for the terminator and is cut to the count actually copied; an empty box
  // gives an empty string.
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  text.resize(static_cast<std::size_t>(::GetWindowTextW(hwnd_, text.data(), length + 1)));
  return text;
}

void Edit::setText(const std::wstring& text) {
  caption_ = fromWide(text);
  if (hwnd_) ::SetWindowTextW(hwnd_, text.c_str());
}

void Edit::setFocus() {
  if (hwnd_) ::SetFocus(hwnd_);
}

bool Edit::focused() const {
  return hwnd_ && ::GetFocus() == hwnd_;
}

bool Edit::filterMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
  if (msg == WM_GETDLGCODE && onKeyDown) {
    // Enter reaches a field that acts on it (the address field) instead of the form's buttons.
    result = ::DefSubclassProc(hwnd_, msg, wp, lp);
    const auto* key = reinterpret_cast<const MSG*>(lp);
    if (key && key->message == WM_KEYDOWN && key->wParam == VK_RETURN) result |= DLGC_WANTMESSAGE;
    return true;
  }
  if (msg == WM_KEYDOWN && onKeyDown && onKeyDown(static_cast<UINT>(wp))) {
    // VK_RETURN maps to 13, the character Enter then posts. Keys without a character give 0, so
    // nothing is swallowed for them.
    consumedChar_ = ::MapVirtualKeyW(static_cast<UINT>(wp), MAPVK_VK_TO_CHAR);
    result = 0;
    return true;
  }
  if (msg == WM_CHAR && consumedChar_ && wp == consumedChar_) {
    consumedChar_ = 0;
    result = 0;
    return true;
  }
  // Any other character clears the pending one, so only the character right after the consumed key
  // is dropped.
  if (msg == WM_CHAR) consumedChar_ = 0;
  return false;
}

}  // namespace quorvel::ui
