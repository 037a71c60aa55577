#pragma once
// Movable global memory (the clipboard's and the stream's) and its locks.
#include <windows.h>

#include "support/unique_handle_win.h"

namespace quorvel {

struct GlobalMemoryTraits {
  static HGLOBAL invalid() { return nullptr; }
  static void close(HGLOBAL h) { ::GlobalFree(h); }
};
// Ours until something takes it over (SetClipboardData): release() it then.
using UniqueGlobal = UniqueHandleT<HGLOBAL, GlobalMemoryTraits>;

// GlobalLock for the scope, GlobalUnlock at its end when the lock was granted.
class GlobalLockScope {
 public:
  explicit GlobalLockScope(HGLOBAL memory)
      : memory_(memory), data_(memory ? ::GlobalLock(memory) : nullptr) {}
  ~GlobalLockScope() {
    if (data_) ::GlobalUnlock(memory_);
  }
  GlobalLockScope(const GlobalLockScope&) = delete;
  GlobalLockScope& operator=(const GlobalLockScope&) = delete;
  void* get() const { return data_; }
  template <class T>
  T* as() const {
    return static_cast<T*>(data_);
  }
  explicit operator bool() const { return data_ != nullptr; }

 private:
  HGLOBAL memory_;
  void* data_;
};

}  // namespace quorvel
