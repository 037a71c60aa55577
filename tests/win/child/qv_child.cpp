// A console program for the process runner's tests. Modes:
//   lines    writes lines with each kind of end and an unfinished one, waits for "q" on its
//            input, writes one more line without an end, exits with 7;
//   forever  writes "ready" and waits until it is ended;
//   parent   runs "qv_child forever" through the process runner, writes "child <pid>", and
//            waits until it is ended (the test ends it abruptly);
//   load N   loads the library N by its name alone, exits with 0 when it was found;
//   load-system N  the same, as the program loads a library of the system.
// Anything else, under the name ffmpeg.exe: a stand-in for the encoder. It keeps its command
// line in "ffmpeg-args.txt" beside itself, lists one sound input when asked for devices, and
// otherwise reports progress lines; with a time limit ("-t") it ends by itself at once, as
// the real one does when the limit is reached; without one it ends on "q". While a file
// "ffmpeg-hold" lies beside it, its device listing waits (a slow listing, for up to two minutes).
#include <windows.h>

#include <string>
#include <string_view>

#include "record/process_runner_win.h"
#include "support/crash_report_win.h"
#include "support/system_library_win.h"
#include "ui/application_win.h"

namespace {

void put(std::string_view text) {
  DWORD written = 0;
  ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written,
              nullptr);
  ::FlushFileBuffers(::GetStdHandle(STD_OUTPUT_HANDLE));
}

int lines() {
  put("one\ntwo\rthree\r\n");
  put("tail");
  char c = 0;
  DWORD got = 0;
  while (::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), &c, 1, &got, nullptr) && got == 1 && c != 'q') {
  }
  put("\r\nbye");
  return 7;
}

int forever() {
  put("ready\n");
  for (;;) ::Sleep(1000);
}

int parent() {
  auto& app = quorvel::ui::Application::instance();
  app.initialize(::GetModuleHandleW(nullptr));
  wchar_t self[MAX_PATH];
  ::GetModuleFileNameW(nullptr, self, MAX_PATH);
  quorvel::ProcessRunner runner({});
  if (!runner.start(L"\"" + std::wstring(self) + L"\" forever")) return 3;
  put("child " + std::to_string(runner.processId()) + "\n");
  MSG msg;
  while (::GetMessageW(&msg, nullptr, 0, 0) > 0) ::DispatchMessageW(&msg);
  return 0;
}

std::wstring besideMe(const wchar_t* name) {
  wchar_t self[MAX_PATH];
  const DWORD n = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring path(self, n);
  return path.substr(0, path.find_last_of(L'\\') + 1) + name;
}

int encoder() {
  const std::wstring line = ::GetCommandLineW();
  HANDLE f = ::CreateFileW(besideMe(L"ffmpeg-args.txt").c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                           OPEN_ALWAYS, 0, nullptr);
  if (f != INVALID_HANDLE_VALUE) {
    const std::string bytes(line.begin(), line.end());  // the test's command lines are ASCII
    DWORD written = 0;
    ::WriteFile(f, (bytes + "\n").data(), static_cast<DWORD>(bytes.size() + 1), &written, nullptr);
    ::CloseHandle(f);
  }
  if (line.find(L"-list_devices true") != std::wstring::npos) {
    const std::wstring hold = besideMe(L"ffmpeg-hold");
    for (int i = 0; i < 1200 && ::GetFileAttributesW(hold.c_str()) != INVALID_FILE_ATTRIBUTES; ++i)
      ::Sleep(100);
    put("[dshow @ 01] DirectShow video devices\r\n[dshow @ 01]  \"Camera\"\r\n"
        "[dshow @ 01]     Alternative name \"@device_pnp_cam\"\r\n[dshow @ 01] DirectShow audio devices\r\n"
        "[dshow @ 01]  \"Microphone\"\r\n[dshow @ 01]     Alternative name "
        "\"@device_cm_{mic}\\wave_{1}\"\r\n");
    return 1;
  }
  put("Input #0, gdigrab, from 'desktop':\r\n");
  put("frame=    1 fps=0.0 q=0.0 size=       0kB time=00:00:00.03 bitrate=N/A speed=N/A    \r");
  put("frame=   31 fps= 30 q=25.0 size=      12kB time=00:00:01.00 bitrate=  98.3kbits/s speed=1.0x    \r");
  if (line.find(L" -t ") != std::wstring::npos) return 0;  // the limit is reached
  char c = 0;
  DWORD got = 0;
  while (::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), &c, 1, &got, nullptr) && got == 1 && c != 'q') {
  }
  put("frame=   62 fps= 30 q=25.0 Lsize=      20kB time=00:00:02.00 bitrate=  81.9kbits/s speed=1.0x    "
      "\r\n");
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::wstring mode = argc > 1 ? argv[1] : L"";
  if (mode == L"lines") return lines();
  if (mode == L"forever") return forever();
  if (mode == L"parent") return parent();
  if (mode == L"crash") {  // a fault nothing handles, with the program's crash report installed
    quorvel::installCrashReport();
    volatile int* nowhere = nullptr;
    *nowhere = 1;
    return 0;
  }
  if (mode == L"load") {  // a library by its name, found as the system's search order finds it
    return argc > 2 && ::LoadLibraryW(argv[2]) ? 0 : 1;
  }
  if (mode == L"load-system") {  // the same as the program loads a library of the system
    return argc > 2 && quorvel::loadSystemLibrary(argv[2]) ? 0 : 1;
  }
  if (mode == L"open") {  // the shell's opener of web addresses in the tests' prefix
    HANDLE f = ::CreateFileW(besideMe(L"opened.txt").c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                             OPEN_ALWAYS, 0, nullptr);
    const std::wstring what = argc > 2 ? argv[2] : L"";
    const std::string bytes = std::string(what.begin(), what.end()) + "\n";
    DWORD written = 0;
    ::WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    ::CloseHandle(f);
    return 0;
  }
  return encoder();
}
