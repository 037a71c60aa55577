/*
 * Reads and calls a dispatch object's members by name through IDispatch, and turns the VARIANTs
 * they give back into objects, text or integers. Every public function ends in the same name
 * lookup and Invoke, and each failing HRESULT becomes an Error that quotes the member's name. The
 * text and integer helpers convert values through the system's VT_BSTR form, so a number given as
 * text and a number given as a number read alike.
 */
#include "capture/automation_win.h"

#include <cerrno>
#include <cwchar>
#include <string>
#include <vector>

#include "support/error.h"
#include "support/handles_win.h"
#include "support/system_error_win.h"
#include "support/wide_strings_win.h"

namespace quorvel {

namespace {

HRESULT invoke(IDispatch* object, const wchar_t* name, WORD flags, std::initializer_list<VARIANT> arguments,
               VARIANT* result) {
  if (!object) return E_POINTER;
  DISPID id = DISPID_UNKNOWN;
  // GetIDsOfNames takes a non-const array of names, though it only reads the one passed here.
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
  if (FAILED(hr)) return hr;
  // Automation takes the arguments last first.
  std::vector<VARIANT> reversed(arguments.begin(), arguments.end());
  std::vector<VARIANT> args(reversed.rbegin(), reversed.rend());
  DISPPARAMS params{args.empty() ? nullptr : args.data(), nullptr, static_cast<UINT>(args.size()), 0};
  EXCEPINFO info{};
  hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result, &info, nullptr);
  // The caller owns the exception strings whether or not Invoke fails; only the HRESULT is
  // reported, so they are freed unread.
  if (info.bstrSource) ::SysFreeString(info.bstrSource);
  if (info.bstrDescription) ::SysFreeString(info.bstrDescription);
  if (info.bstrHelpFile) ::SysFreeString(info.bstrHelpFile);
  return hr;
}

[[noreturn]] void refused(HRESULT hr, const wchar_t* name) {
  throwHresult(hr, "\"" + wideToUtf8(name) + "\"");
}

}  // namespace

void dispatchGet(IDispatch* object, const wchar_t* name, Variant& result,
                 std::initializer_list<VARIANT> arguments) {
  // Both flags together let one call read a plain property and also an indexed member such as
  // "item" that is a method.
  const HRESULT hr = invoke(object, name, DISPATCH_PROPERTYGET | DISPATCH_METHOD, arguments, result.get());
  if (FAILED(hr)) refused(hr, name);
}

void dispatchCall(IDispatch* object, const wchar_t* name, std::initializer_list<VARIANT> arguments) {
  Variant ignored;
  const HRESULT hr = invoke(object, name, DISPATCH_METHOD, arguments, ignored.get());
  if (FAILED(hr)) refused(hr, name);
}

Microsoft::WRL::ComPtr<IDispatch> dispatchObject(IDispatch* object, const wchar_t* name,
                                                 std::initializer_list<VARIANT> arguments) {
  Variant value;
  dispatchGet(object, name, value, arguments);
  Microsoft::WRL::ComPtr<IDispatch> result;
  // Only a non-null VT_DISPATCH counts; the ComPtr takes its own reference, and value releases the
  // one it held.
  if ((*value).vt == VT_DISPATCH && (*value).pdispVal) result = (*value).pdispVal;
  if (!result) throw Error("\"" + wideToUtf8(name) + "\" holds no object");
  return result;
}

std::wstring textOf(const Variant& value) {
  Variant text;
  const HRESULT hr = ::VariantChangeType(text.get(), const_cast<VARIANT*>(&*value), 0, VT_BSTR);
  if (FAILED(hr)) throwHresult(hr, "A value without a text form");
  const BSTR s = (*text).bstrVal;
  // A null BSTR reads as empty text.
  return s ? std::wstring(s, ::SysStringLen(s)) : std::wstring();
}

int integerOfText(const Variant& value) {
  const std::wstring text = textOf(value);
  wchar_t* end = nullptr;
  errno = 0;
  const long n = std::wcstol(text.c_str(), &end, 10);
  // Example: "12" gives 12; "12px" stops at 'p' and throws, as do "" and a value past the int
  // range.
  if (text.empty() || end != text.c_str() + text.size() || errno == ERANGE || n < INT_MIN || n > INT_MAX)
    throw Error("\"" + wideToUtf8(text) + "\" is not an integer");
  return static_cast<int>(n);
}

}  // namespace quorvel
