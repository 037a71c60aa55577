#pragma once
// Late-bound automation: the properties and methods of a dispatch object, by name.
#include <windows.h>
#include <oaidl.h>
#include <wrl/client.h>

#include <initializer_list>
#include <string>

namespace quorvel {

// A VARIANT that clears itself.
class Variant {
 public:
  Variant() { ::VariantInit(&v_); }
  ~Variant() { ::VariantClear(&v_); }
  Variant(const Variant&) = delete;
  Variant& operator=(const Variant&) = delete;
  VARIANT* get() { return &v_; }
  const VARIANT& operator*() const { return v_; }

 private:
  VARIANT v_;
};

// Reads a property (with arguments: an indexed one). Throws Error when the object refuses.
void dispatchGet(IDispatch* object, const wchar_t* name, Variant& result,
                 std::initializer_list<VARIANT> arguments = {});
// Calls a method with its arguments in their written order. Throws Error when the object refuses.
void dispatchCall(IDispatch* object, const wchar_t* name, std::initializer_list<VARIANT> arguments = {});
// The object a property holds; throws Error when it holds none.
Microsoft::WRL::ComPtr<IDispatch> dispatchObject(IDispatch* object, const wchar_t* name,
                                                 std::initializer_list<VARIANT> arguments = {});
// The integer that a value's text form reads as; throws Error when the text is no integer.
int integerOfText(const Variant& value);
// A value's text form; throws Error when it has none.
std::wstring textOf(const Variant& value);

}  // namespace quorvel
