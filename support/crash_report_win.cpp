/*
 * Installs an unhandled-exception filter that writes a minidump and tells the user about it. On a
 * fault, `reportCrash` builds a file name from the local time and process id inside
 * `crashReportFolder()`, loads dbghelp.dll only at that moment, and writes the dump if both the
 * function and the file are available. The message names the file only when the dump was written.
 */
#include "support/crash_report_win.h"

#include <windows.h>
#include <dbghelp.h>
#include <shlobj.h>

#include <cstdio>

#include "support/system_library_win.h"
#include "support/unique_handle_win.h"

namespace quorvel {

namespace {

using MiniDumpWriteDumpFn = BOOL(WINAPI*)(HANDLE, DWORD, HANDLE, MINIDUMP_TYPE,
                                          PMINIDUMP_EXCEPTION_INFORMATION, PMINIDUMP_USER_STREAM_INFORMATION,
                                          PMINIDUMP_CALLBACK_INFORMATION);

// Called by the system for an exception that nothing else handled.
LONG WINAPI reportCrash(EXCEPTION_POINTERS* info) noexcept {
  // As little as possible here: the process is in an unknown state.
  const std::wstring folder = crashReportFolder();
  ::SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
  SYSTEMTIME t;
  ::GetLocalTime(&t);
  wchar_t name[64];
  // For example, 2:05:09 on the 3rd of March with process id 4120 gives
  // "\quorvel-YYYY0303-020509-4120.dmp"; the leading backslash joins it to `folder`.
  std::swprintf(name, 64, L"\\quorvel-%04u%02u%02u-%02u%02u%02u-%lu.dmp", t.wYear, t.wMonth, t.wDay, t.wHour,
                t.wMinute, t.wSecond, ::GetCurrentProcessId());
  const std::wstring path = folder + name;
  bool written = false;
  // dbghelp.dll is looked up only here, when a crash happens; if it is missing, only the short
  // message is shown.
  if (HMODULE dbghelp = loadSystemLibrary(L"dbghelp.dll")) {
    auto write = reinterpret_cast<MiniDumpWriteDumpFn>(
        reinterpret_cast<void*>(::GetProcAddress(dbghelp, "MiniDumpWriteDump")));
    UniqueFile file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    if (write && file) {
      // FALSE means `info` points into this process's own memory.
      MINIDUMP_EXCEPTION_INFORMATION exception{::GetCurrentThreadId(), info, FALSE};
      written = write(::GetCurrentProcess(), ::GetCurrentProcessId(), file.get(), MiniDumpNormal, &exception,
                      nullptr, nullptr) != FALSE;
    }
  }
  const std::wstring text = written
                                ? L"Quorvel stopped because of an error it could not handle.\r\n\r\n"
                                  L"A report for the developers was written to:\r\n" +
                                      path
                                : std::wstring(L"Quorvel stopped because of an error it could not handle.");
  ::MessageBoxW(nullptr, text.c_str(), L"Quorvel", MB_ICONERROR | MB_SETFOREGROUND | MB_TOPMOST | MB_OK);
  // The process ends without the system's own error dialog.
  return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

std::wstring crashReportFolder() {
  wchar_t* local = nullptr;
  std::wstring folder;
  // The buffer is freed whether or not the call succeeded; CoTaskMemFree accepts null.
  if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &local))) folder = local;
  ::CoTaskMemFree(local);
  if (folder.empty()) {
    wchar_t temp[MAX_PATH];
    // GetTempPathW returns the length, so `assign` copies exactly that many characters. The
    // trailing backslash is stripped because "\Quorvel" is added next.
    folder.assign(temp, ::GetTempPathW(MAX_PATH, temp));
    while (!folder.empty() && folder.back() == L'\\') folder.pop_back();
  }
  return folder + L"\\Quorvel\\Crashes";
}

void installCrashReport() {
  ::SetUnhandledExceptionFilter(&reportCrash);
}

}  // namespace quorvel
