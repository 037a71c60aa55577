#pragma once
#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/work_queue.h"

namespace quorvel::ui {

class Component;
class Form;

// The process-wide application object: its hidden owner window (the window that owns message
// boxes and that hiding to the tray hides), its title, the main form, the message loop, and the
// user-interface thread's work queue.
class Application {
 public:
  static Application& instance();

  // Creates the application window; throws Error when the system refuses it.
  void initialize(HINSTANCE instance);
  // Destroys the application window at the end of the program. Work still queued then is freed
  // without running, and later posts are refused: what it would touch (the forms, the main
  // window's state) is being torn down, and no message loop is left to run it anyway.
  void finalize();
  HINSTANCE hinstance() const { return instance_; }
  HWND handle() const { return hwnd_; }

  const std::wstring& title() const { return title_; }
  void setTitle(const std::wstring& title);

  Form* mainForm() const { return mainForm_; }
  void setMainForm(Form* form) { mainForm_ = form; }
  // False while the program lives hidden in the notification area.
  bool showMainForm = true;

  void minimize();
  void restore();
  // Runs the message loop until the main form is destroyed.
  int run();
  // One message taken from the queue, as every message loop of the program treats it: the hooks
  // first, then the keyboard's navigation in the form the message belongs to (Tab and Shift+Tab,
  // the arrow keys in a group, Enter for the default button, Escape for the cancel button, Alt and
  // a letter), then translation and dispatch. Modeless forms get the same keys as modal ones.
  void handleMessage(MSG& msg);
  void terminate();

  // Runs `work` on the user-interface thread, from the application window's messages, after all
  // work posted before it. Callable from any thread; work posted by one thread runs in the order
  // that thread posted it. Work that throws goes through the exception boundary (an error box)
  // and the work after it still runs. False when the application window is gone (the work is
  // freed, on the calling thread, without running).
  bool post(std::function<void()> work);

  // Frees `component` through its owner once the handler running now has returned (on the
  // user-interface thread, as every handler runs): call it from the component's own handlers (a floating
  // window's menu command, a closing drag overlay) instead of freeing it under their feet. The window is
  // hidden at once; the object goes when no handler of the program runs any longer, so no member function of
  // it is left on the stack. A component that its owner frees first is simply gone. One without an owner is
  // only hidden: whoever holds it frees it.
  void destroyLater(Component& component);

  // The outermost handler returned (HandlerScope): destructions that had to wait may go on.
  void handlersDone() noexcept;

  // A look at every message that the program's message loops take from the queue, before it is
  // translated and dispatched: application-wide shortcut keys, an embedded control's own
  // accelerators. True: handled, the message goes no further. Hooks run newest first.
  using PreTranslate = std::function<bool(MSG& msg)>;
  int addPreTranslate(PreTranslate hook);
  void removePreTranslate(int id);
  // Runs the hooks on `msg`; true when one handled it.
  bool preTranslate(MSG& msg);

 private:
  Application() = default;
  static LRESULT CALLBACK wndProc(HWND, UINT, WPARAM, LPARAM) noexcept;
  void wake() noexcept;
  // The keys that open a context menu, turned into the menu of the focused window; true: taken.
  bool menuKey(const MSG& msg);
  void runQueuedWork() noexcept;
  void destroyDoomed() noexcept;

  HINSTANCE instance_ = nullptr;
  HWND hwnd_ = nullptr;
  std::wstring title_;
  Form* mainForm_ = nullptr;
  WorkQueue queue_;
  // The window the queue's wake messages go to; read by posting threads.
  std::atomic<HWND> wakeWindow_{nullptr};
  // Components waiting for destroyLater, with the token that tells whether they still exist.
  std::vector<std::pair<std::weak_ptr<const void>, Component*>> doomed_;
  std::vector<std::pair<int, std::shared_ptr<PreTranslate>>> preTranslate_;
  int nextPreTranslate_ = 1;
};

}  // namespace quorvel::ui
