#pragma once
// The Windows Runtime's entry points, found at run time in combase.dll so that the program still
// starts on a system without them; and an owner of the strings they hand out.
#include <windows.h>
#include <hstring.h>

#include <string>
#include <string_view>

namespace quorvel {

class WinRtApi {
 public:
  // The one set of entry points of this process; raises quorvel::Error naming what is missing.
  static const WinRtApi& get();

  // The class's activation factory asked for `iid`; raises quorvel::Error with the system's text.
  void activationFactory(std::wstring_view className, const IID& iid, void** factory) const;
  HSTRING createString(std::wstring_view text) const;
  void deleteString(HSTRING text) const;
  std::wstring stringText(HSTRING text) const;

 private:
  WinRtApi();
  using GetActivationFactory = HRESULT(WINAPI*)(HSTRING, REFIID, void**);
  using CreateString = HRESULT(WINAPI*)(const wchar_t*, UINT32, HSTRING*);
  using DeleteString = HRESULT(WINAPI*)(HSTRING);
  using GetStringRawBuffer = const wchar_t*(WINAPI*)(HSTRING, UINT32*);
  GetActivationFactory getActivationFactory_ = nullptr;
  CreateString createString_ = nullptr;
  DeleteString deleteString_ = nullptr;
  GetStringRawBuffer getStringRawBuffer_ = nullptr;
};

// One HSTRING, deleted with the owner. Pass out() to a method that hands one out.
class HString {
 public:
  HString() = default;
  explicit HString(std::wstring_view text) : value_(WinRtApi::get().createString(text)) {}
  ~HString() { reset(); }
  HString(const HString&) = delete;
  HString& operator=(const HString&) = delete;
  HSTRING get() const { return value_; }
  HSTRING* out() {
    reset();
    return &value_;
  }
  std::wstring text() const { return WinRtApi::get().stringText(value_); }

 private:
  void reset() {
    if (value_) WinRtApi::get().deleteString(value_);
    value_ = nullptr;
  }
  HSTRING value_ = nullptr;
};

}  // namespace quorvel
