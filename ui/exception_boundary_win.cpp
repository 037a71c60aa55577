#include "ui/exception_boundary_win.h"

#include <string>

#include "support/handles_win.h"
#include "support/kept_exception.h"
#include "support/tr_win.h"
#include "ui/application_win.h"
#include "ui/message_box_win.h"
#include "support/wide_strings_win.h"

namespace quorvel::ui {

namespace {

thread_local int depth = 0;
thread_local bool boxOpen = false;

std::wstring textOf(HWND hwnd) {
  const int n = ::GetWindowTextLengthW(hwnd);
  if (n <= 0) return L"";
  std::wstring text(static_cast<std::size_t>(n) + 1, L'\0');
  text.resize(static_cast<std::size_t>(::GetWindowTextW(hwnd, text.data(), n + 1)));
  return text;
}

// The caption of the window where the action started (its top-level window), else the
// application title, else the product name.
std::wstring titleFor(HWND where) {
  if (where && ::IsWindow(where)) {
    HWND root = ::GetAncestor(where, GA_ROOT);
    std::wstring caption = textOf(root ? root : where);
    if (!caption.empty()) return caption;
  }
  const std::wstring& title = Application::instance().title();
  return title.empty() ? L"Quorvel" : title;
}

}  // namespace

HandlerScope::HandlerScope() noexcept {
  ++depth;
}

HandlerScope::~HandlerScope() {
  if (--depth == 0) Application::instance().handlersDone();
}

int handlerDepth() noexcept {
  return depth;
}

void showFailure(const std::exception_ptr& failure, HWND where) noexcept {
  if (boxOpen) return;
  boxOpen = true;
  try {
    const std::wstring text = tr(utf8ToWide(describeException(failure)));
    messageBox(text, titleFor(where), MB_OK | MB_ICONERROR | MB_TOPMOST | MB_SETFOREGROUND);
  } catch (...) {
    // Not even the box could be shown (no memory left): the failure goes unreported, and the
    // program goes on.
  }
  boxOpen = false;
}

LRESULT defaultAnswer(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept {
  if (msg == WM_CLOSE) return 0;
  return ::DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace quorvel::ui
