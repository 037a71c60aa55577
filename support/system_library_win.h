#pragma once
#include <windows.h>

namespace quorvel {

// A library of the system by its name, from the system folder only: never a file of that name in
// the program's folder or the current one, where anyone who can write there could put their own.
// Null with the system's error when it is missing.
inline HMODULE loadSystemLibrary(const wchar_t* name) {
  return ::LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
}

}  // namespace quorvel
