// qvctl: drives a running Quorvel through its public command messages.
//   qvctl [--timing] capture [--mode M] [--to D] [--out FILE|-] [--delay SECONDS]
//   qvctl [--timing] about | show | quit
// The plain commands print the instance's answer. A capture with options waits for its outcome
// and prints the file it made (or the uploaded address, the colour's code), one line, or with
// --out - the image itself; a failure's text goes to stderr. Exits as shells expect: 0 done (for
// show and quit, which answer nothing, when the message was delivered), 1 refused or failed, 2 no
// instance, 64 a usage fault. --timing also prints on stderr how long the instance took.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/capture_options.h"
#include "support/foreground_win.h"
#include "support/handles_win.h"
#include "support/strings.h"
#include "support/wide_strings_win.h"

namespace {

using namespace quorvel;

constexpr int kDone = 0, kFailed = 1, kNotRunning = 2, kUsage = 64;

const char kUsageText[] =
    "usage: qvctl [--timing] capture [--mode M] [--to D] [--out FILE|-] [--delay SECONDS]\n"
    "       qvctl [--timing] about|show|quit\n"
    "  M: full area drag window control web color\n"
    "  D: png jpg gif bmp webp mp4 txt clipboard upload printer floating\n"
    "  --out -: the image to standard output; --delay: 0 to 60 seconds\n";

int usage(const std::string& fault = {}) {
  if (!fault.empty()) std::fprintf(stderr, "qvctl: %s\n", fault.c_str());
  std::fputs(kUsageText, stderr);
  return kUsage;
}

int notRunning() {
  std::fputs("qvctl: Quorvel is not running\n", stderr);
  return kNotRunning;
}

int failed(const std::wstring& why) {
  std::fprintf(stderr, "qvctl: %s\n", wideToUtf8(why).c_str());
  return kFailed;
}

// One line on standard output: the console's own characters, or its code page when redirected,
// as the shells that read it expect.
void printLine(const std::wstring& text) {
  const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0, written = 0;
  const std::wstring line = text + L"\r\n";
  if (::GetConsoleMode(out, &mode)) {
    ::WriteConsoleW(out, line.c_str(), static_cast<DWORD>(line.size()), &written, nullptr);
    return;
  }
  const UINT codePage = ::GetConsoleOutputCP() ? ::GetConsoleOutputCP() : CP_UTF8;
  const int bytes = ::WideCharToMultiByte(codePage, 0, line.c_str(), static_cast<int>(line.size()), nullptr,
                                          0, nullptr, nullptr);
  std::string encoded(static_cast<std::size_t>(bytes), '\0');
  ::WideCharToMultiByte(codePage, 0, line.c_str(), static_cast<int>(line.size()), encoded.data(), bytes,
                        nullptr, nullptr);
  ::_setmode(::_fileno(stdout), _O_BINARY);  // the line ends in CR LF once, not CR CR LF
  std::fwrite(encoded.data(), 1, encoded.size(), stdout);
  std::fflush(stdout);
}

// Copies a file to standard output, byte for byte.
bool copyToStdout(const std::wstring& file) {
  FILE* in = ::_wfopen(file.c_str(), L"rb");
  if (!in) return false;
  ::_setmode(::_fileno(stdout), _O_BINARY);
  std::vector<char> buffer(1 << 16);
  bool ok = true;
  for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), in)) > 0;)
    ok = ok && std::fwrite(buffer.data(), 1, n, stdout) == n;
  std::fclose(in);
  return std::fflush(stdout) == 0 && ok;
}

// A temporary file that is removed at the end, whatever happened.
struct TempFile {
  std::wstring path;
  ~TempFile() {
    if (!path.empty()) ::DeleteFileW(path.c_str());
  }
};

std::wstring fullPath(const std::wstring& name) {
  const DWORD size = ::GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
  if (!size) return name;
  std::wstring path(size, L'\0');
  path.resize(::GetFullPathNameW(name.c_str(), size, path.data(), nullptr));
  return path;
}

// The instance's answer, which arrives as a copy-data message to this window.
std::optional<CaptureAnswer> g_answer;

LRESULT CALLBACK answerProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_COPYDATA) {
    const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lp);
    if (!cds || cds->dwData != 2 || g_answer) return 0;
    g_answer =
        parseAnswer(boundedText(static_cast<const char16_t*>(cds->lpData), cds->cbData / sizeof(char16_t)));
    return g_answer ? 1 : 0;
  }
  return ::DefWindowProcW(hwnd, msg, wp, lp);
}

struct Timer {
  LARGE_INTEGER frequency{}, begin{};
  Timer() {
    ::QueryPerformanceFrequency(&frequency);
    ::QueryPerformanceCounter(&begin);
  }
  void report() const {
    LARGE_INTEGER end;
    ::QueryPerformanceCounter(&end);
    std::fprintf(stderr, "answered in %.1f ms\n",
                 1000.0 * (end.QuadPart - begin.QuadPart) / frequency.QuadPart);
  }
};

// Every command may bring a window of the instance forward (itself, the drag overlay, a box): the
// system lets it take the foreground only when this program, which the user just ran, allows it.
int plainCommand(HWND target, const std::wstring& command, bool timing) {
  AllowForegroundFor(target);
  const Timer timer;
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
  std::printf("%lld\n", static_cast<long long>(answer));
  if (timing) timer.report();
  return !answers || answer != 0 ? kDone : kFailed;
}

int scriptedCapture(CaptureOptions options, bool timing) {
  // What cannot work is refused before anything happens, where the command line says enough.
  if (options.mode && options.destination)
    if (const std::string why = misfit(*options.mode, *options.destination, options); !why.empty())
      return failed(utf8ToWide(why));
  TempFile image;
  const bool toStdout = options.out == u"-";
  if (toStdout) {
    wchar_t folder[MAX_PATH + 1], name[MAX_PATH + 1];
    if (!::GetTempPathW(MAX_PATH + 1, folder) || !::GetTempFileNameW(folder, L"qv", 0, name))
      return failed(L"no temporary file for the image");
    image.path = name;
    options.out = fromWide(image.path);
  } else if (!options.out.empty()) {
    options.out = fromWide(fullPath(toWide(options.out)));  // the instance stands elsewhere
  }
  options.reply = true;

  HWND target = ::FindWindowW(L"TFrmQuorvel", nullptr);
  if (!target) return notRunning();
  DWORD pid = 0;
  ::GetWindowThreadProcessId(target, &pid);
  const UniqueHandle instance(::OpenProcess(SYNCHRONIZE, FALSE, pid));

  WNDCLASSW wc{};
  wc.lpfnWndProc = answerProc;
  wc.hInstance = ::GetModuleHandleW(nullptr);
  wc.lpszClassName = L"QvctlAnswer";
  ::RegisterClassW(&wc);
  const HWND window = ::CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                        wc.hInstance, nullptr);
  if (!window) return failed(L"no window for the answer");

  AllowForegroundFor(target);
  const Timer timer;
  const std::u16string text = captureCommandText(options);
  COPYDATASTRUCT cds{};
  cds.dwData = 1;
  cds.cbData = static_cast<DWORD>((text.size() + 1) * sizeof(char16_t));
  cds.lpData = const_cast<char16_t*>(text.c_str());
  ::SetLastError(ERROR_SUCCESS);
  const LRESULT accepted =
      ::SendMessageW(target, WM_COPYDATA, reinterpret_cast<WPARAM>(window), reinterpret_cast<LPARAM>(&cds));
  if (!accepted && !g_answer) {
    if (::GetLastError() == ERROR_INVALID_WINDOW_HANDLE) return notRunning();
    return failed(L"Quorvel refused the capture (it is still starting)");
  }
  // The outcome comes as a message; a delay, a drag or a recognition may take a while.
  while (!g_answer) {
    const HANDLE waits[1] = {instance.get()};
    const DWORD n = instance ? 1 : 0;
    const DWORD woken = ::MsgWaitForMultipleObjects(n, waits, FALSE, n ? INFINITE : 500, QS_ALLINPUT);
    if (n && woken == WAIT_OBJECT_0) {
      MSG msg;  // an answer sent just before the end is still waiting here
      while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
      if (!g_answer) return failed(L"Quorvel ended before the capture was done");
      break;
    }
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
    if (!n && !::IsWindow(target) && !g_answer) return failed(L"Quorvel ended before the capture was done");
  }
  ::DestroyWindow(window);
  if (timing) timer.report();
  if (!g_answer->done) return failed(toWide(g_answer->text));
  if (toStdout) return copyToStdout(image.path) ? kDone : failed(L"the image could not be written out");
  if (!g_answer->text.empty()) printLine(toWide(g_answer->text));
  return kDone;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::vector<std::wstring> args(argv + 1, argv + argc);
  const bool timing = !args.empty() && args[0] == L"--timing";
  if (timing) args.erase(args.begin());
  if (args.empty()) return usage();
  const std::wstring command = args[0];
  if (command == L"capture" && args.size() > 1) {
    std::vector<std::u16string> words;
    for (std::size_t i = 1; i < args.size(); ++i) words.push_back(fromWide(args[i]));
    CaptureOptions options;
    if (const std::string fault = parseCaptureArguments(words, options); !fault.empty()) return usage(fault);
    return scriptedCapture(std::move(options), timing);
  }
  if (args.size() != 1 ||
      (command != L"capture" && command != L"about" && command != L"show" && command != L"quit"))
    return usage();
  HWND target = ::FindWindowW(L"TFrmQuorvel", nullptr);
  if (!target) return notRunning();
  return plainCommand(target, command, timing);
}
