#include "support/wait_win.h"

#include <windows.h>

#include <exception>

#include "support/unique_handle_win.h"

namespace quorvel {

namespace {
struct Task {
  const std::function<void()>* proc;
  HANDLE done;
};

VOID CALLBACK run(PTP_CALLBACK_INSTANCE instance, PVOID context) noexcept {
  auto* task = static_cast<Task*>(context);
  try {
    (*task->proc)();
  } catch (...) {
    // The caller learns of the failure by what the work left undone.
  }
  // The waiting thread may go on (and free the task) as soon as this is signalled.
  ::SetEventWhenCallbackReturns(instance, task->done);
}
}  // namespace

namespace {
void (*messageHandler)(MSG&) = nullptr;
}  // namespace

void SetWaitMessageHandler(void (*handler)(MSG& msg)) {
  messageHandler = handler;
}

void Wait(const std::function<void()>& proc) {
  UniqueHandle done(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  Task task{&proc, done.get()};
  if (!done || !::TrySubmitThreadpoolCallback(&run, &task, nullptr)) {
    // No pool to be had: the work runs here, which holds the window up but loses nothing.
    try {
      proc();
    } catch (...) {
    }
    return;
  }
  for (;;) {
    const DWORD r = ::MsgWaitForMultipleObjects(1, &task.done, FALSE, 10, QS_ALLINPUT);
    if (r == WAIT_OBJECT_0) break;
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        // Kept for the loop that owns it, once the work is done.
        ::WaitForSingleObject(task.done, INFINITE);
        ::PostQuitMessage(static_cast<int>(msg.wParam));
        return;
      }
      if (messageHandler) {
        messageHandler(msg);
        continue;
      }
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
  }
}

}  // namespace quorvel
