// A library that makes itself known: when any process loads it, it leaves an empty file named
// after itself with ".loaded" added beside it. The tests put it where a system library of the same
// name must never be taken from. It also answers for the crash report's one function, failing.
#include <windows.h>

#include <string>

extern "C" BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    wchar_t path[MAX_PATH];
    const DWORD n = ::GetModuleFileNameW(self, path, MAX_PATH);
    if (n > 0 && n < MAX_PATH) {
      const std::wstring marker = std::wstring(path, n) + L".loaded";
      const HANDLE file = ::CreateFileW(marker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
      if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
    }
  }
  return TRUE;
}

extern "C" __declspec(dllexport) BOOL WINAPI
    MiniDumpWriteDump(HANDLE, DWORD, HANDLE, int, void*, void*, void*) {
  ::SetLastError(ERROR_NOT_SUPPORTED);
  return FALSE;
}
