#pragma once
// COM and OLE for the length of a scope on the calling thread.
#include <objbase.h>
#include <ole2.h>

namespace quorvel {

// CoInitializeEx now, CoUninitialize at the end only when the start succeeded (S_FALSE, "already
// initialised", counts and is balanced too). A thread already in the other apartment kind gets
// RPC_E_CHANGED_MODE and keeps its apartment: uninitialising then would take COM away from the
// code that set it up.
class ComScope {
 public:
  explicit ComScope(DWORD apartment = COINIT_APARTMENTTHREADED) : hr_(::CoInitializeEx(nullptr, apartment)) {}
  ~ComScope() {
    if (SUCCEEDED(hr_)) ::CoUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;
  HRESULT result() const { return hr_; }
  bool initialized() const { return SUCCEEDED(hr_); }

 private:
  HRESULT hr_;
};

// OleInitialize now (a single-threaded apartment with OLE's clipboard, drag and drop and
// in-place activation), OleUninitialize at the end when it succeeded.
class OleScope {
 public:
  OleScope() : hr_(::OleInitialize(nullptr)) {}
  ~OleScope() {
    if (SUCCEEDED(hr_)) ::OleUninitialize();
  }
  OleScope(const OleScope&) = delete;
  OleScope& operator=(const OleScope&) = delete;
  HRESULT result() const { return hr_; }
  bool initialized() const { return SUCCEEDED(hr_); }

 private:
  HRESULT hr_;
};

}  // namespace quorvel
