/*
 * Sends http and https addresses to the test's child program for as long as a StandInOpener lives.
 * The constructor points the machine-wide and per-user open commands for both schemes at qv_child
 * "open", saving any machine-wide command it overwrites. The destructor writes the saved commands
 * back and removes the per-user keys and the log. A test creates the object before the program
 * opens an address, then reads opened().
 */
#pragma once
// Web addresses opened by the program under test reach a stand-in opener instead of a browser.
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "harness_win.h"

namespace qvtest {

// In this prefix, web addresses open with the test's stand-in opener (qv_child "open"), which
// writes them to "opened.txt" beside itself.
struct StandInOpener {
  std::wstring log = programPath(L"opened.txt");
  std::vector<std::pair<std::wstring, std::wstring>> saved;  // the machine's own openers, put back
  // Deleting the log first means opened() shows only addresses opened after construction.
  StandInOpener() {
    ::DeleteFileW(log.c_str());
    // The quotes around %1 keep the whole address as one argument to the child.
    const std::wstring command = L"\"" + programPath(L"qv_child.exe") + L"\" open \"%1\"";
    for (const wchar_t* scheme : {L"http", L"https"}) {
      HKEY key = nullptr;
      {
        const std::wstring machine =
            std::wstring(L"Software\\Classes\\") + scheme + L"\\shell\\open\\command";
        wchar_t old[1024];
        DWORD size = sizeof(old);
        // Only a command that reads back as text is saved, so the destructor restores just those
        // keys.
        if (::RegGetValueW(HKEY_LOCAL_MACHINE, machine.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, old,
                           &size) == ERROR_SUCCESS)
          saved.emplace_back(machine, old);
        ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, machine.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                          nullptr);
        ::RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                         static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
        ::RegCloseKey(key);
      }
      // The per-user class keys are written too, because they take precedence over the
      // machine-wide ones.
      const std::wstring path = std::wstring(L"Software\\Classes\\") + scheme + L"\\shell\\open\\command";
      ::RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
      ::RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                       static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
      ::RegCloseKey(key);
      // An empty "URL Protocol" value marks the scheme as a protocol; its size of one wchar_t
      // stores just the terminator.
      const std::wstring base = std::wstring(L"Software\\Classes\\") + scheme;
      ::RegCreateKeyExW(HKEY_CURRENT_USER, base.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
      ::RegSetValueExW(key, L"URL Protocol", 0, REG_SZ, reinterpret_cast<const BYTE*>(L""), sizeof(wchar_t));
      ::RegCloseKey(key);
    }
  }
  ~StandInOpener() {
    for (const auto& [path, value] : saved) {
      HKEY key = nullptr;
      ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
      ::RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
      ::RegCloseKey(key);
    }
    ::RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Classes\\http");
    ::RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Classes\\https");
    ::DeleteFileW(log.c_str());
  }
  // Returns an empty string if no log exists. Sharing for write lets the log be read while the
  // child may still hold it, and reading stops when ReadFile fails or returns no bytes.
  std::string opened() const {
    std::string text;
    HANDLE h = ::CreateFileW(log.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return text;
    char buffer[4096];
    DWORD got = 0;
    while (::ReadFile(h, buffer, sizeof(buffer), &got, nullptr) && got) text.append(buffer, got);
    ::CloseHandle(h);
    return text;
  }
};

}  // namespace qvtest
