/*
 * Runs qvctl.exe with its standard output and error redirected to two files in a temporary folder
 * of its own, and reads both back once it has ended. QvctlProcess starts the program in its
 * constructor and collects the exit code and both files in finish; runQvctl does both at once for
 * runs that need nothing in between.
 */
#include "qvctl_run_win.h"

namespace qvtest {

namespace {
std::string readBytes(const std::wstring& path) {
  std::string bytes;
  // Write sharing lets the file be read even while another handle to it is still open; a missing
  // file gives empty text.
  const quorvel::UniqueHandle h(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                              nullptr, OPEN_EXISTING, 0, nullptr));
  if (h.get() == INVALID_HANDLE_VALUE) return bytes;
  char chunk[65536];
  DWORD read = 0;
  while (::ReadFile(h.get(), chunk, sizeof chunk, &read, nullptr) && read > 0) bytes.append(chunk, read);
  return bytes;
}
}  // namespace

QvctlProcess::QvctlProcess(const std::wstring& args)
    : outPath_(folder_.path() + L"\\out.bin"), errPath_(folder_.path() + L"\\err.txt") {
  // The handles are made inheritable and CreateProcessW passes inherit TRUE, so the child writes
  // into the files; the parent's copies close when the constructor returns.
  SECURITY_ATTRIBUTES sa{sizeof(sa), nullptr, TRUE};
  const quorvel::UniqueHandle out(
      ::CreateFileW(outPath_.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, 0, nullptr));
  const quorvel::UniqueHandle err(
      ::CreateFileW(errPath_.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, 0, nullptr));
  auto si = quorvel::sizedStruct<STARTUPINFOW>();
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = out.get();
  si.hStdError = err.get();
  std::wstring cmd = L"\"" + programPath(L"qvctl.exe") + L"\" " + args;
  PROCESS_INFORMATION pi{};
  // On a failed start the process stays empty, and finish then returns exit code -1 with no
  // output.
  if (!::CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) return;
  ::CloseHandle(pi.hThread);
  process_.handle.reset(pi.hProcess);
  process_.pid = pi.dwProcessId;
}

QvctlRun QvctlProcess::finish(std::chrono::milliseconds deadline) {
  QvctlRun run;
  if (!process_.handle) return run;
  run.exitCode = process_.wait(deadline);
  run.out = readBytes(outPath_);
  run.err = readBytes(errPath_);
  return run;
}

QvctlRun runQvctl(const std::wstring& args, std::chrono::milliseconds deadline) {
  return QvctlProcess(args).finish(deadline);
}

std::string firstLine(const std::string& text) {
  // Text with no CR or LF is returned whole.
  return text.substr(0, text.find_first_of("\r\n"));
}

}  // namespace qvtest
