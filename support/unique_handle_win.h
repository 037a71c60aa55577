/*
 * Owns one Win32 handle per object and closes it on destruction or reset, through a traits type
 * that gives the empty value and the close call. Ownership moves only by move construction or move
 * assignment, which leave the source empty; copying is deleted. Each traits type pairs a handle
 * kind with its release function. File handles count INVALID_HANDLE_VALUE as empty, not null, so a
 * failed CreateFile result is never closed.
 */
#pragma once
// The one owner template for Win32 handles, and the owners of kernel objects, registry keys,
// libraries, menus and icons.
#include <windows.h>

#include <utility>

namespace quorvel {

template <class H, class Traits>
class UniqueHandleT {
 public:
  UniqueHandleT() = default;
  explicit UniqueHandleT(H h) : h_(h) {}
  ~UniqueHandleT() { reset(); }
  UniqueHandleT(UniqueHandleT&& o) noexcept : h_(std::exchange(o.h_, Traits::invalid())) {}
  UniqueHandleT& operator=(UniqueHandleT&& o) noexcept {
    // The self-check keeps a self-move from closing the handle it still holds.
    if (this != &o) reset(std::exchange(o.h_, Traits::invalid()));
    return *this;
  }
  UniqueHandleT(const UniqueHandleT&) = delete;
  UniqueHandleT& operator=(const UniqueHandleT&) = delete;

  H get() const { return h_; }
  explicit operator bool() const { return h_ != Traits::invalid(); }
  // Gives up ownership without closing; the caller must close the returned handle.
  H release() { return std::exchange(h_, Traits::invalid()); }
  // Closes the held handle unless it is empty, then takes h; reset() with no argument just closes.
  void reset(H h = Traits::invalid()) {
    if (h_ != Traits::invalid()) Traits::close(h_);
    h_ = h;
  }

 private:
  H h_ = Traits::invalid();
};

struct KernelHandleTraits {
  static HANDLE invalid() { return nullptr; }
  static void close(HANDLE h) { ::CloseHandle(h); }
};
struct FileHandleTraits {
  static HANDLE invalid() { return INVALID_HANDLE_VALUE; }
  static void close(HANDLE h) { ::CloseHandle(h); }
};
struct RegKeyTraits {
  static HKEY invalid() { return nullptr; }
  static void close(HKEY h) { ::RegCloseKey(h); }
};
struct MenuTraits {
  static HMENU invalid() { return nullptr; }
  static void close(HMENU h) { ::DestroyMenu(h); }
};
struct IconTraits {
  static HICON invalid() { return nullptr; }
  static void close(HICON h) { ::DestroyIcon(h); }
};
struct ModuleTraits {
  static HMODULE invalid() { return nullptr; }
  static void close(HMODULE h) { ::FreeLibrary(h); }
};

using UniqueHandle = UniqueHandleT<HANDLE, KernelHandleTraits>;
using UniqueFile = UniqueHandleT<HANDLE, FileHandleTraits>;
using UniqueHkey = UniqueHandleT<HKEY, RegKeyTraits>;
using UniqueMenu = UniqueHandleT<HMENU, MenuTraits>;
using UniqueIcon = UniqueHandleT<HICON, IconTraits>;
using UniqueModule = UniqueHandleT<HMODULE, ModuleTraits>;

}  // namespace quorvel
