#pragma once
// A directory search of FindFirstFile, closed with FindClose.
#include <windows.h>

#include "support/unique_handle_win.h"

namespace quorvel {

struct FindHandleTraits {
  static HANDLE invalid() { return INVALID_HANDLE_VALUE; }
  static void close(HANDLE h) { ::FindClose(h); }
};
using UniqueFind = UniqueHandleT<HANDLE, FindHandleTraits>;

}  // namespace quorvel
