#pragma once
// The common owners of Win32 handles (each kind in its own header, gathered here), and sized
// system structures.
#include <windows.h>

#include <cstring>

#include "support/gdi_owners_win.h"
#include "support/system_error_win.h"
#include "support/unique_handle_win.h"

namespace quorvel {

// A zeroed Win32 structure whose first member holds its own size (cbSize, cb, dwSize, biSize).
template <class T>
T sizedStruct() {
  T t{};
  const DWORD size = sizeof(T);
  static_assert(sizeof(T) >= sizeof(size));
  std::memcpy(&t, &size, sizeof(size));
  return t;
}

}  // namespace quorvel
