#pragma once
#include <functional>

namespace quorvel {

// Runs `proc` on the system's thread pool and, until it has finished, lets this thread's windows
// process their messages every 10 ms, so the user interface stays alive. An exception inside
// `proc` is swallowed (the caller sees what `proc` left behind, as after a failure).
void Wait(const std::function<void()>& proc);

}  // namespace quorvel
