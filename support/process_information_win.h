#pragma once
// What CreateProcess hands back: both handles are ours, and both are closed.
#include <windows.h>

#include <utility>

namespace quorvel {

class ProcessInformation {
 public:
  ProcessInformation() = default;
  ~ProcessInformation() { reset(); }
  ProcessInformation(ProcessInformation&& o) noexcept : pi_(std::exchange(o.pi_, PROCESS_INFORMATION{})) {}
  ProcessInformation& operator=(ProcessInformation&& o) noexcept {
    if (this != &o) {
      reset();
      pi_ = std::exchange(o.pi_, PROCESS_INFORMATION{});
    }
    return *this;
  }
  ProcessInformation(const ProcessInformation&) = delete;
  ProcessInformation& operator=(const ProcessInformation&) = delete;

  // For CreateProcessW's last argument; whatever was held is closed first.
  PROCESS_INFORMATION* receive() {
    reset();
    return &pi_;
  }
  HANDLE process() const { return pi_.hProcess; }
  HANDLE thread() const { return pi_.hThread; }
  DWORD processId() const { return pi_.dwProcessId; }
  DWORD threadId() const { return pi_.dwThreadId; }
  explicit operator bool() const { return pi_.hProcess != nullptr; }
  // The primary thread's handle is rarely needed after a start that was not suspended.
  void closeThread() {
    if (pi_.hThread) ::CloseHandle(std::exchange(pi_.hThread, nullptr));
  }
  // Hands the process handle over to the caller (closing the thread's): ours no longer.
  HANDLE releaseProcess() {
    closeThread();
    const HANDLE process = pi_.hProcess;
    pi_ = PROCESS_INFORMATION{};
    return process;
  }
  void reset() {
    closeThread();
    if (pi_.hProcess) ::CloseHandle(pi_.hProcess);
    pi_ = PROCESS_INFORMATION{};
  }

 private:
  PROCESS_INFORMATION pi_{};
};

}  // namespace quorvel
