// A console program for the process runner's tests. Modes:
//   lines    writes lines with each kind of end and an unfinished one, waits for "q" on its
//            input, writes one more line without an end, exits with 7;
//   forever  writes "ready" and waits until it is ended;
//   parent   runs "qv_child forever" through the process runner, writes "child <pid>", and
//            waits until it is ended (the test ends it abruptly).
#include <windows.h>

#include <string>
#include <string_view>

#include "record/process_runner_win.h"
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

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::wstring mode = argc > 1 ? argv[1] : L"";
  if (mode == L"lines") return lines();
  if (mode == L"forever") return forever();
  if (mode == L"parent") return parent();
  return 2;
}
