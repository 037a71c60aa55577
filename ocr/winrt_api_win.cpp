/*
 * Resolves four Windows Runtime functions from combase.dll once per process and wraps them:
 * activation of a class factory by name, and creating, deleting and reading the HSTRINGs that
 * HString owns. get() builds the table on first use and raises on every call while any entry is
 * missing.
 */
#include "ocr/winrt_api_win.h"

#include "support/error.h"
#include "support/system_error_win.h"
#include "support/system_library_win.h"

namespace quorvel {

namespace {

// A null module gives a null entry, so a missing library and a missing function end in the same
// check in get().
template <class Fn>
Fn entry(HMODULE module, const char* name) {
  return module ? reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(module, name))) : nullptr;
}

}  // namespace

WinRtApi::WinRtApi() {
  // Part of the system for the whole run once loaded: never freed.
  HMODULE combase = loadSystemLibrary(L"combase.dll");
  getActivationFactory_ = entry<GetActivationFactory>(combase, "RoGetActivationFactory");
  createString_ = entry<CreateString>(combase, "WindowsCreateString");
  deleteString_ = entry<DeleteString>(combase, "WindowsDeleteString");
  getStringRawBuffer_ = entry<GetStringRawBuffer>(combase, "WindowsGetStringRawBuffer");
}

const WinRtApi& WinRtApi::get() {
  static const WinRtApi api;
  if (!api.getActivationFactory_ || !api.createString_ || !api.deleteString_ || !api.getStringRawBuffer_)
    throw Error("This system has no Windows Runtime");
  return api;
}

void WinRtApi::activationFactory(std::wstring_view className, const IID& iid, void** factory) const {
  const HString name(className);
  checkHresult(getActivationFactory_(name.get(), iid, factory), "The OCR engine is not available");
}

HSTRING WinRtApi::createString(std::wstring_view text) const {
  HSTRING s = nullptr;
  // The runtime keeps its own copy of the text, so the view need not end in a null character.
  checkHresult(createString_(text.data(), UINT32(text.size()), &s));
  return s;
}

void WinRtApi::deleteString(HSTRING text) const {
  deleteString_(text);
}

std::wstring WinRtApi::stringText(HSTRING text) const {
  UINT32 length = 0;
  const wchar_t* p = getStringRawBuffer_(text, &length);
  // A null buffer gives an empty string instead of a failure.
  return p ? std::wstring(p, length) : std::wstring();
}

}  // namespace quorvel
