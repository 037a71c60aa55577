#pragma once
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "support/process_information_win.h"
#include "support/unique_handle_win.h"

namespace quorvel {

// Runs a console program in the background: its standard output and error merged into one pipe
// that a thread of ours reads, its standard input a pipe we write to, no window. Every line and
// the end are delivered on the user-interface thread, in order, through the application's work
// queue. The child runs in a job that ends it when the runner goes, or when this program ends in
// any way, so no child is ever left running on its own.
class ProcessRunner {
 public:
  struct Handlers {
    // A line of output without its end, in the system's ANSI code page; finished is false for
    // the unfinished rest of what has been read so far (reported again once it is whole).
    std::function<void(const std::wstring& line, bool finished)> line;
    // The child could not be started; comes before `ended`.
    std::function<void(const std::string& message)> startFailed;
    // The child has ended (or never started: exit code -1), after all of its lines.
    std::function<void(DWORD exitCode)> ended;
  };

  explicit ProcessRunner(Handlers handlers);
  // Ends a child that still runs and waits for the reader: nothing is delivered afterwards.
  ~ProcessRunner();
  ProcessRunner(const ProcessRunner&) = delete;
  ProcessRunner& operator=(const ProcessRunner&) = delete;

  // Starts `commandLine` (the program's path quoted as needed). False when it could not start;
  // the failure and the end are then delivered as for a child that ran.
  bool start(const std::wstring& commandLine);
  // From start until the end has been delivered.
  bool running() const { return running_; }
  // The child's process id while it exists; 0 before a start.
  DWORD processId() const { return child_.processId(); }
  // Writes bytes to the child's standard input; false when it is not running or the write fails.
  bool write(std::string_view bytes);
  // Waits on this thread, up to `milliseconds`, for the child to end; true once it has ended (or
  // never started). Its end is still delivered through the work queue as usual.
  bool waitForEnd(DWORD milliseconds) const;

 private:
  void read(HANDLE output);

  Handlers handlers_;
  bool running_ = false;
  // Expires with the runner: delivered work checks it first.
  std::shared_ptr<const void> alive_ = std::make_shared<char>(0);
  UniqueHandle job_, input_, output_;
  ProcessInformation child_;
  std::thread reader_;
};

}  // namespace quorvel
