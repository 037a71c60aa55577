// qvctl: drives a running Quorvel through its public command messages.
//   qvctl [--timing] capture | about | show | quit
// Prints the instance's answer. Exits as shells expect: 0 when the instance carried the command
// out (for show and quit, which answer nothing, when the message was delivered), 1 when it
// refused, 2 when no instance runs. --timing also prints on stderr how long the instance took.
#include <windows.h>

#include <cstdio>
#include <string>

#include "support/foreground_win.h"

namespace {

constexpr int kCarriedOut = 0, kRefused = 1, kNotRunning = 2;

int usage() {
  std::fputs("usage: qvctl [--timing] capture|about|show|quit\n", stderr);
  return 64;
}

int notRunning() {
  std::fputs("qvctl: Quorvel is not running\n", stderr);
  return kNotRunning;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const bool timing = argc == 3 && std::wstring(argv[1]) == L"--timing";
  if (argc != 2 && !timing) return usage();
  const std::wstring command = argv[argc - 1];
  if (command != L"capture" && command != L"about" && command != L"show" && command != L"quit")
    return usage();

  HWND target = ::FindWindowW(L"TFrmQuorvel", nullptr);
  if (!target) return notRunning();
  // Every command may bring a window of the instance forward (itself, the drag overlay, a box): the
  // system lets it take the foreground only when this program, which the user just ran, allows it.
  quorvel::AllowForegroundFor(target);
  LARGE_INTEGER frequency, begin, end;
  ::QueryPerformanceFrequency(&frequency);
  ::QueryPerformanceCounter(&begin);
  const bool answers = command == L"capture" || command == L"about";
  LRESULT answer = 0;
  // A send to a window that went away in the meantime fails with this error and nothing else.
  ::SetLastError(ERROR_SUCCESS);
  if (!answers) {
    answer = ::SendMessageW(target, WM_USER, command == L"show" ? 1 : 2, 0);
  } else {
    const std::wstring json = L"{\"command\":\"" + command + L"\"}";
    COPYDATASTRUCT cds{};
    cds.dwData = 1;
    cds.cbData = static_cast<DWORD>((json.size() + 1) * sizeof(wchar_t));
    cds.lpData = const_cast<wchar_t*>(json.c_str());
    answer = ::SendMessageW(target, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
  }
  if (answer == 0 && ::GetLastError() == ERROR_INVALID_WINDOW_HANDLE) return notRunning();
  ::QueryPerformanceCounter(&end);
  std::printf("%lld\n", static_cast<long long>(answer));
  if (timing)
    std::fprintf(stderr, "answered in %.1f ms\n",
                 1000.0 * (end.QuadPart - begin.QuadPart) / frequency.QuadPart);
  return !answers || answer != 0 ? kCarriedOut : kRefused;
}
