#pragma once
#include <windows.h>

#include <functional>

namespace quorvel {

// Runs `proc` on the system's thread pool and, until it has finished, lets this thread's windows
// process their messages every 10 ms, so the user interface stays alive. An exception inside
// `proc` is swallowed (the caller sees what `proc` left behind, as after a failure).
void Wait(const std::function<void()>& proc);

// How the waiting loop treats each message it takes; the application sets its own (the hooks
// and keyboard navigation of its main loop). Without one, messages are translated and dispatched.
void SetWaitMessageHandler(void (*handler)(MSG& msg));

}  // namespace quorvel
