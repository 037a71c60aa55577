#pragma once
// Running qvctl.exe as a script does, for the tests of its commands.
#include <chrono>
#include <string>

#include "harness_win.h"

namespace qvtest {

// qvctl.exe with its standard output and error in files, as a script runs it.
struct QvctlRun {
  int exitCode = -1;  // -1 when it did not end in time
  std::string out, err;
};
// Started now and read when it ends, for a run that waits on the user or on a delay.
class QvctlProcess {
 public:
  explicit QvctlProcess(const std::wstring& args);
  QvctlRun finish(std::chrono::milliseconds deadline = 30s);
  bool running() const { return process_.running(); }

 private:
  TempFolder folder_;
  std::wstring outPath_, errPath_;
  Process process_;
};
QvctlRun runQvctl(const std::wstring& args, std::chrono::milliseconds deadline = 30s);
std::string firstLine(const std::string& text);

}  // namespace qvtest
