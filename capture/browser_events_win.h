#pragma once
// The embedded browser's events (its DWebBrowserEvents2 connection point), as plain callbacks.
#include <windows.h>
#include <oaidl.h>

#include <functional>
#include <string>

namespace quorvel {

class BrowserEvents final : public IDispatch {
 public:
  struct Handlers {
    std::function<void(int command, bool enable)> commandStateChange;
    std::function<void(bool& cancel)> newWindow;  // a pop-up or a link to a new window
    std::function<void()> documentComplete;
    std::function<void(const std::wstring& title)> titleChange;
  };
  explicit BrowserEvents(Handlers handlers);
  BrowserEvents(const BrowserEvents&) = delete;
  BrowserEvents& operator=(const BrowserEvents&) = delete;
  // The window is going: events still on their way find nobody.
  void detach() { handlers_ = Handlers{}; }

  STDMETHODIMP QueryInterface(REFIID riid, void** object) override;
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  STDMETHODIMP_(ULONG) Release() override;
  STDMETHODIMP GetTypeInfoCount(UINT* count) override;
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                      UINT*) override;

 private:
  ~BrowserEvents() = default;
  void dispatchEvent(DISPID id, DISPPARAMS* params);
  ULONG refs_ = 1;
  Handlers handlers_;
};

}  // namespace quorvel
