#include "capture/browser_events_win.h"

#include <exdisp.h>
#include <exdispid.h>

#include <utility>

#include "ui/exception_boundary_win.h"

namespace quorvel {

namespace {

// Argument `i` in written order (automation passes them last first), or null.
VARIANT* argument(DISPPARAMS* params, UINT i) {
  if (!params || i >= params->cArgs) return nullptr;
  return &params->rgvarg[params->cArgs - 1 - i];
}

// The value of an argument, looking through a reference.
VARIANT value(VARIANT* v) {
  VARIANT out;
  ::VariantInit(&out);
  if (!v) return out;
  if ((v->vt & VT_BYREF) && v->vt == (VT_BYREF | VT_VARIANT) && v->pvarVal) return *v->pvarVal;
  return *v;
}

long longOf(VARIANT* v) {
  VARIANT copy;
  ::VariantInit(&copy);
  const VARIANT in = value(v);
  if (FAILED(::VariantChangeType(&copy, const_cast<VARIANT*>(&in), 0, VT_I4))) return 0;
  return copy.lVal;
}

bool boolOf(VARIANT* v) {
  return longOf(v) != 0;
}

// The Cancel argument of a new-window event: a reference to a VARIANT_BOOL.
void setCancel(VARIANT* v, bool cancel) {
  if (!v) return;
  const VARIANT_BOOL b = cancel ? VARIANT_TRUE : VARIANT_FALSE;
  if (v->vt == (VT_BYREF | VT_BOOL) && v->pboolVal)
    *v->pboolVal = b;
  else if (v->vt == (VT_BYREF | VT_VARIANT) && v->pvarVal && v->pvarVal->vt == VT_BOOL)
    v->pvarVal->boolVal = b;
}

}  // namespace

BrowserEvents::BrowserEvents(Handlers handlers) : handlers_(std::move(handlers)) {}

STDMETHODIMP BrowserEvents::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (riid != IID_IUnknown && riid != IID_IDispatch && riid != DIID_DWebBrowserEvents2) return E_NOINTERFACE;
  *object = static_cast<IDispatch*>(this);
  AddRef();
  return S_OK;
}

STDMETHODIMP_(ULONG) BrowserEvents::Release() {
  const ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

STDMETHODIMP BrowserEvents::GetTypeInfoCount(UINT* count) {
  if (count) *count = 0;
  return S_OK;
}

STDMETHODIMP BrowserEvents::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                                   UINT*) {
  // The handlers may close the window, and with it this sink's last owner: hold it meanwhile.
  AddRef();
  // A failing handler is reported like any other; nothing is thrown back into the control.
  ui::guarded(nullptr, [&] { dispatchEvent(id, params); });
  Release();
  return S_OK;
}

void BrowserEvents::dispatchEvent(DISPID id, DISPPARAMS* params) {
  switch (id) {
    case DISPID_COMMANDSTATECHANGE:
      if (handlers_.commandStateChange)
        handlers_.commandStateChange(static_cast<int>(longOf(argument(params, 0))),
                                     boolOf(argument(params, 1)));
      break;
    case DISPID_NEWWINDOW2:    // (ppDisp, Cancel)
    case DISPID_NEWWINDOW3: {  // (ppDisp, Cancel, dwFlags, bstrUrlContext, bstrUrl)
      bool cancel = false;
      if (handlers_.newWindow) handlers_.newWindow(cancel);
      if (cancel) setCancel(argument(params, 1), true);
      break;
    }
    case DISPID_DOCUMENTCOMPLETE:
      if (handlers_.documentComplete) handlers_.documentComplete();
      break;
    case DISPID_TITLECHANGE:
      if (handlers_.titleChange) {
        const VARIANT v = value(argument(params, 0));
        handlers_.titleChange(v.vt == VT_BSTR && v.bstrVal
                                  ? std::wstring(v.bstrVal, ::SysStringLen(v.bstrVal))
                                  : std::wstring());
      }
      break;
    default:
      break;
  }
}

}  // namespace quorvel
