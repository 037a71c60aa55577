/*
 * Runs one console program as a child and hands its output and its end to the user-interface
 * thread. `start` builds two pipes, a job that kills its members when closed and a suspended
 * child, then starts a reader thread on the output pipe. `read` splits what arrives into lines and
 * posts each one through the application's work queue, followed by the exit code. Posted work
 * holds a weak copy of `alive_`, so anything still queued after the destructor has run does
 * nothing. The destructor first expires that token, then ends the child and finally joins the
 * reader.
 */
#include "record/process_runner_win.h"

#include <utility>
#include <vector>

#include "support/handles_win.h"
#include "support/line_splitter.h"
#include "support/strings.h"
#include "support/system_error_win.h"
#include "ui/application_win.h"
#include "support/wide_strings_win.h"

namespace quorvel {

namespace {

// A pipe whose one end (the child's) is inherited and whose other end (ours) is not.
void makePipe(UniqueHandle& read, UniqueHandle& write, bool childReads) {
  // Both ends are made inheritable here, and the end we keep is then excluded from inheritance, so
  // the child only gets its own end.
  SECURITY_ATTRIBUTES sa{sizeof(sa), nullptr, TRUE};
  HANDLE r = nullptr, w = nullptr;
  // When creation fails, `read` and `write` keep what they held before.
  if (!::CreatePipe(&r, &w, &sa, 0)) throwLastError("No pipe for the program's output");
  read.reset(r);
  write.reset(w);
  ::SetHandleInformation(childReads ? w : r, HANDLE_FLAG_INHERIT, 0);
}

// An empty handle means no usable job, whether creation or the kill-on-close limit failed; callers
// then end the child with TerminateProcess.
UniqueHandle killOnCloseJob() {
  UniqueHandle job(::CreateJobObjectW(nullptr, nullptr));
  if (!job) return job;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!::SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof(limits)))
    job.reset();
  return job;
}

}  // namespace

ProcessRunner::ProcessRunner(Handlers handlers) : handlers_(std::move(handlers)) {}

ProcessRunner::~ProcessRunner() {
  // This comes first, so that nothing posted from the reader reaches `this` while the rest is torn
  // down.
  alive_.reset();  // whatever is still queued for us is dropped
  input_.reset();
  // Ends the child (and anything it started) if it still runs; its output pipe then breaks and
  // the reader ends.
  if (child_ && ::WaitForSingleObject(child_.process(), 0) == WAIT_TIMEOUT) {
    // With JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE, closing the job handle ends every process in the
    // job, including any the child started.
    if (job_)
      job_.reset();
    else
      ::TerminateProcess(child_.process(), 1);
  }
  // The join comes after the child has been ended; a child still running would keep the pipe open
  // and the join would block.
  if (reader_.joinable()) reader_.join();
}

bool ProcessRunner::start(const std::wstring& commandLine) {
  // Set even on failure: the posted failure work clears it, so `running()` stays true until the
  // end has been delivered.
  running_ = true;
  std::string failure;
  try {
    // The child's ends live only inside this block, so our copies are released once the child has
    // inherited them. The reader's ReadFile can fail when the child exits only because those
    // copies are gone.
    UniqueHandle childInput, childOutput;
    makePipe(childInput, input_, /*childReads=*/true);
    makePipe(output_, childOutput, /*childReads=*/false);
    job_ = killOnCloseJob();

    STARTUPINFOW si{};
    si.cb = sizeof(si);
    si.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_HIDE;
    si.hStdInput = childInput.get();
    si.hStdOutput = childOutput.get();
    si.hStdError = childOutput.get();
    std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
    line.push_back(L'\0');
    // CREATE_SUSPENDED lets the child join the job before it runs any code or starts processes of
    // its own. The vector exists because CreateProcessW may write into its command-line buffer.
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED | CREATE_NO_WINDOW,
                          nullptr, nullptr, &si, child_.receive()))
      throwLastError("The program could not be started");
    // Where the system allows no job (an older system inside a job of its own), the runner still
    // ends the child itself.
    if (job_ && !::AssignProcessToJobObject(job_.get(), child_.process())) job_.reset();
    ::ResumeThread(child_.thread());
    // Only the process handle is needed from here on.
    child_.closeThread();
  } catch (const std::exception& e) {
    failure = e.what();
  }
  // On failure no handler is called directly. The failure and an end with code -1 (0xFFFFFFFF) are
  // posted, so they arrive after `start` returns, just as for a child that ran.
  if (!failure.empty()) {
    input_.reset();
    output_.reset();
    std::weak_ptr<const void> alive = alive_;
    ui::Application::instance().post([this, alive, failure] {
      if (alive.expired()) return;
      if (handlers_.startFailed) handlers_.startFailed(failure);
      running_ = false;
      if (handlers_.ended) handlers_.ended(static_cast<DWORD>(-1));
    });
    return false;
  }
  // The reader exists only after a successful start, which is why the destructor checks
  // `joinable`.
  reader_ = std::thread([this] { read(output_.get()); });
  return true;
}

bool ProcessRunner::write(std::string_view bytes) {
  // Fails before `start`, after a failed start, and once the end has been delivered.
  if (!running_ || !input_) return false;
  DWORD written = 0;
  return ::WriteFile(input_.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
         written == bytes.size();
}

bool ProcessRunner::waitForEnd(DWORD milliseconds) const {
  // Also true when no child was ever created.
  return !child_ || ::WaitForSingleObject(child_.process(), milliseconds) != WAIT_TIMEOUT;
}

// Runs on the reader thread. Lines and the end are posted to the same queue in the order they were
// found, so `ended` always comes after the last line.
void ProcessRunner::read(HANDLE output) {
  std::weak_ptr<const void> alive = alive_;
  auto& app = ui::Application::instance();
  // The splitter calls this during `feed` and `finish`, on this thread, so capturing `app` by
  // reference is fine.
  LineSplitter splitter([&](std::string_view line, bool finished) {
    // The text is converted here, on the reader thread, and `this` is touched only after the
    // `alive` check on the user-interface thread.
    app.post([this, alive, text = ansiToWide(line), finished] {
      if (!alive.expired() && handlers_.line) handlers_.line(text, finished);
    });
  });
  char buffer[4096];
  DWORD got = 0;
  while (::ReadFile(output, buffer, sizeof(buffer), &got, nullptr) && got > 0)
    splitter.feed(std::string_view(buffer, got));
  splitter.finish();
  ::WaitForSingleObject(child_.process(), INFINITE);
  // This stays -1 if GetExitCodeProcess fails.
  DWORD code = static_cast<DWORD>(-1);
  ::GetExitCodeProcess(child_.process(), &code);
  app.post([this, alive, code] {
    if (alive.expired()) return;
    // This is cleared before `ended` runs, so the handler already sees `running()` false.
    running_ = false;
    if (handlers_.ended) handlers_.ended(code);
  });
}

}  // namespace quorvel
