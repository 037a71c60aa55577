#include "ui/application_win.h"

#include <commctrl.h>

#include "support/handles_win.h"
#include "support/wait_win.h"
#include "ui/control_win.h"
#include "ui/exception_boundary_win.h"
#include "ui/form_win.h"
#include "ui/window_class_win.h"

namespace quorvel::ui {

namespace {
constexpr wchar_t kClassName[] = L"QuorvelApplication";
// Posted to the application window when work was queued (one at a time, however much comes).
constexpr UINT kRunQueuedWork = WM_APP + 0x51;
}  // namespace

Application& Application::instance() {
  static Application app;
  return app;
}

void Application::initialize(HINSTANCE instance) {
  if (hwnd_) return;
  instance_ = instance;
  auto icc = sizedStruct<INITCOMMONCONTROLSEX>();
  icc.dwICC = ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES;
  ::InitCommonControlsEx(&icc);
  ensureWindowClass(kClassName, &Application::wndProc, ::LoadIconW(instance, MAKEINTRESOURCEW(1)));
  // A zero-size, never-shown popup: it owns the message boxes and the main form.
  hwnd_ = createWindow(WS_EX_TOOLWINDOW, kClassName, title_.c_str(), WS_POPUP, 0, 0, 0, 0, nullptr);
  queue_.reopen();
  wakeWindow_ = hwnd_;
  SetWaitMessageHandler([](MSG& msg) { Application::instance().handleMessage(msg); });
  // Work posted before the window existed runs now.
  if (queue_.size() > 0) ::PostMessageW(hwnd_, kRunQueuedWork, 0, 0);
}

void Application::finalize() {
  if (hwnd_) ::DestroyWindow(hwnd_);
  hwnd_ = nullptr;
}

void Application::setTitle(const std::wstring& title) {
  title_ = title;
  if (hwnd_) ::SetWindowTextW(hwnd_, title.c_str());
}

void Application::minimize() {
  if (hwnd_) ::ShowWindow(hwnd_, SW_MINIMIZE);
}

void Application::restore() {
  if (hwnd_ && ::IsIconic(hwnd_)) ::ShowWindow(hwnd_, SW_RESTORE);
}

int Application::run() {
  MSG msg;
  while (::GetMessageW(&msg, nullptr, 0, 0) > 0) handleMessage(msg);
  return static_cast<int>(msg.wParam);
}

void Application::handleMessage(MSG& msg) {
  if (preTranslate(msg)) return;
  if (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST && msg.hwnd) {
    HWND root = ::GetAncestor(msg.hwnd, GA_ROOT);
    if (root && Form::fromHandle(root)) {
      if (menuKey(msg)) return;
      // A window that wants a key for itself says so through WM_GETDLGCODE, and the dialog
      // manager then hands it over.
      if (::IsDialogMessageW(root, &msg)) return;
    }
  }
  ::TranslateMessage(&msg);
  ::DispatchMessageW(&msg);
}

bool Application::menuKey(const MSG& msg) {
  // The menu key, or Shift+F10 (without Alt or Ctrl): the context menu of the window with the
  // focus. The menu key opens it at its release, as the system does, so that no key message of it
  // is left to reach a window (and make a second menu) once the menu is up; Shift+F10 at its press,
  // while Shift is known to be held. Both messages of each key are taken.
  const bool apps = msg.wParam == VK_APPS && (msg.message == WM_KEYDOWN || msg.message == WM_KEYUP);
  const bool shiftF10 = msg.wParam == VK_F10 &&
                        (msg.message == WM_SYSKEYDOWN || msg.message == WM_SYSKEYUP) &&
                        (::GetKeyState(VK_SHIFT) & 0x8000) && !(::GetKeyState(VK_CONTROL) & 0x8000) &&
                        !(msg.lParam & (1 << 29));
  if (!apps && !shiftF10) return false;
  const bool open =
      apps ? msg.message == WM_KEYUP : msg.message == WM_SYSKEYDOWN && !(msg.lParam & (1 << 30));
  if (open) ::SendMessageW(msg.hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(msg.hwnd), MAKELPARAM(-1, -1));
  return true;
}

int Application::addPreTranslate(PreTranslate hook) {
  const int id = nextPreTranslate_++;
  preTranslate_.emplace_back(id, std::make_shared<PreTranslate>(std::move(hook)));
  return id;
}

void Application::removePreTranslate(int id) {
  std::erase_if(preTranslate_, [id](const auto& entry) { return entry.first == id; });
}

bool Application::preTranslate(MSG& msg) {
  if (preTranslate_.empty()) return false;
  // A hook may add or remove hooks (its window closing): it runs from a copy, and each keeps
  // itself alive while it runs.
  const auto hooks = preTranslate_;
  for (auto it = hooks.rbegin(); it != hooks.rend(); ++it) {
    bool handled = false;
    guarded(msg.hwnd, [&] { handled = (*it->second)(msg); });
    if (handled) return true;
  }
  return false;
}

void Application::terminate() {
  ::PostQuitMessage(0);
}

bool Application::post(std::function<void()> work) {
  switch (queue_.push(std::move(work))) {
    case WorkQueue::Pushed::Refused:
      return false;
    case WorkQueue::Pushed::Wake:
      wake();
      return true;
    case WorkQueue::Pushed::Queued:
      return true;
  }
  return true;
}

void Application::wake() noexcept {
  HWND target = wakeWindow_.load();
  // Without a window (not yet created) or with its queue full, the next post asks again.
  if (!target || !::PostMessageW(target, kRunQueuedWork, 0, 0)) queue_.wakeLost();
}

void Application::runQueuedWork() noexcept {
  destroyDoomed();
  try {
    queue_.drain([this](WorkQueue::Work& work) { guarded(hwnd_, work); });
  } catch (...) {
    // Only the queue's own bookkeeping can get here (no memory left); what is left of the work
    // runs with the next wake.
  }
}

void Application::destroyLater(Component& component) {
  if (auto* form = dynamic_cast<Form*>(&component))
    form->hide();
  else if (auto* control = dynamic_cast<Control*>(&component))
    control->setVisible(false);
  if (!component.owner()) return;
  doomed_.emplace_back(component.lifetime(), &component);
  wake();
}

void Application::handlersDone() noexcept {
  if (!doomed_.empty()) wake();
}

void Application::destroyDoomed() noexcept {
  // Inside a handler (a modal loop runs this from within one) the doomed wait: the handler may
  // be one of theirs. handlersDone() wakes the queue again once the outermost one returns.
  if (handlerDepth() > 0 || doomed_.empty()) return;
  auto doomed = std::move(doomed_);
  doomed_.clear();
  for (auto& [lifetime, component] : doomed) {
    // Freeing one may have freed another (its child) already.
    if (lifetime.expired()) continue;
    if (Component* owner = component->owner()) guarded(hwnd_, [&] { owner->destroyOwned(component); });
  }
}

namespace {
BOOL CALLBACK tellHiddenOwnedWindow(HWND hwnd, LPARAM self) {
  if (hwnd != reinterpret_cast<HWND>(self) && ::GetWindow(hwnd, GW_OWNER) && !::IsWindowVisible(hwnd))
    ::SendMessageW(hwnd, WM_SYSCOLORCHANGE, 0, 0);
  return TRUE;
}
}  // namespace

LRESULT CALLBACK Application::wndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept {
  Application& app = instance();
  // Queued work runs outside any handler scope: each item is a handler of its own.
  if (msg == kRunQueuedWork) {
    app.runQueuedWork();
    return 0;
  }
  return dispatch(hwnd, msg, wp, lp, [&]() -> LRESULT {
    switch (msg) {
      case WM_HELP:
        return TRUE;  // no help system
      case WM_SYSCOLORCHANGE:
        // The system tells the top-level windows that are shown or have no owner; a form that is
        // closed and owned (a dialog) hears it from here, so that its controls renew their brushes
        // before it opens again.
        ::EnumThreadWindows(::GetCurrentThreadId(), &tellHiddenOwnedWindow, reinterpret_cast<LPARAM>(hwnd));
        return 0;
      case WM_DESTROY:
        // The end of the program: queued work is freed without running (see finalize()).
        app.wakeWindow_ = nullptr;
        app.doomed_.clear();
        app.queue_.close();
        return 0;
      case WM_NCDESTROY:
        if (app.hwnd_ == hwnd) app.hwnd_ = nullptr;
        break;
      default:
        break;
    }
    return ::DefWindowProcW(hwnd, msg, wp, lp);
  });
}

}  // namespace quorvel::ui
