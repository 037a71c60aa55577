/*
 * Acts as the container of one embedded OLE control: a single reference-counted object answers as
 * its client site, in-place site, frame and ambient-property dispatch. The control learns its host
 * window and client rectangle from it, and hands back its active object, which is kept until
 * in-place deactivation or detach. After detach the host is empty: GetWindow then fails, no user
 * agent is offered, and the active object is released.
 */
#include "capture/browser_site_win.h"

#include <mshtmdid.h>
#include <olectl.h>

#include <utility>

namespace quorvel {

BrowserSite::BrowserSite(Host host) : host_(std::move(host)) {}

void BrowserSite::detach() {
  host_ = Host{};
  active_.Reset();
}

STDMETHODIMP BrowserSite::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  // IOleWindow and IOleInPlaceUIWindow are each reached through two bases, so one is chosen by
  // cast; IUnknown always goes through IOleClientSite so that every query gives the same identity.
  if (riid == IID_IUnknown || riid == IID_IOleClientSite)
    *object = static_cast<IOleClientSite*>(this);
  else if (riid == IID_IOleWindow || riid == IID_IOleInPlaceSite)
    *object = static_cast<IOleInPlaceSite*>(this);
  else if (riid == IID_IOleInPlaceUIWindow || riid == IID_IOleInPlaceFrame)
    *object = static_cast<IOleInPlaceFrame*>(this);
  else if (riid == IID_IDispatch)
    *object = static_cast<IDispatch*>(this);
  else
    return E_NOINTERFACE;
  AddRef();
  return S_OK;
}

STDMETHODIMP_(ULONG) BrowserSite::AddRef() {
  return ++refs_;
}

STDMETHODIMP_(ULONG) BrowserSite::Release() {
  const ULONG left = --refs_;
  // The count starts at 1 for the creator, so the object lives until that reference and every one
  // handed out are released.
  if (left == 0) delete this;
  return left;
}

STDMETHODIMP BrowserSite::GetMoniker(DWORD, DWORD, IMoniker** moniker) {
  if (moniker) *moniker = nullptr;
  return E_NOTIMPL;
}

STDMETHODIMP BrowserSite::GetContainer(IOleContainer** container) {
  if (container) *container = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP BrowserSite::GetWindow(HWND* window) {
  if (!window) return E_POINTER;
  *window = host_.window;
  return host_.window ? S_OK : E_FAIL;
}

STDMETHODIMP BrowserSite::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document,
                                           LPRECT position, LPRECT clip, LPOLEINPLACEFRAMEINFO info) {
  if (!frame || !document || !position || !clip || !info) return E_POINTER;
  *frame = this;
  // The frame pointer handed out is a new reference the control releases.
  AddRef();
  *document = nullptr;  // the frame is the only window of ours
  RECT client{};
  // Without a host window, position and clip stay the empty rectangle.
  if (host_.window) ::GetClientRect(host_.window, &client);
  *position = client;
  *clip = client;
  info->cb = sizeof(OLEINPLACEFRAMEINFO);
  info->fMDIApp = FALSE;
  // The frame window is the host's top-level ancestor.
  info->hwndFrame = host_.window ? ::GetAncestor(host_.window, GA_ROOT) : nullptr;
  info->haccel = nullptr;
  info->cAccelEntries = 0;
  return S_OK;
}

STDMETHODIMP BrowserSite::OnInPlaceDeactivate() {
  active_.Reset();
  return S_OK;
}

STDMETHODIMP BrowserSite::SetActiveObject(IOleInPlaceActiveObject* object, LPCOLESTR) {
  // A null object clears the one held.
  active_ = object;
  return S_OK;
}

STDMETHODIMP BrowserSite::GetTypeInfoCount(UINT* count) {
  if (count) *count = 0;
  return S_OK;
}

STDMETHODIMP BrowserSite::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS*, VARIANT* result,
                                 EXCEPINFO*, UINT*) {
  // Only property reads are answered; any other request, or one without a result slot, makes the
  // control use its own default.
  if (!(flags & DISPATCH_PROPERTYGET) || !result) return DISP_E_MEMBERNOTFOUND;
  switch (id) {
    case DISPID_AMBIENT_USERAGENT: {
      const std::wstring agent = host_.userAgent ? host_.userAgent() : std::wstring();
      // An empty agent leaves the control's own user agent in place.
      if (agent.empty()) return DISP_E_MEMBERNOTFOUND;
      // The control puts the value into its request headers as it stands: it ends the line itself.
      const std::wstring line = agent + L"\r\n";
      ::VariantInit(result);
      result->vt = VT_BSTR;
      result->bstrVal = ::SysAllocStringLen(line.data(), static_cast<UINT>(line.size()));
      // A failed allocation leaves a null BSTR and reports the shortage.
      return result->bstrVal ? S_OK : E_OUTOFMEMORY;
    }
    // What any container answers: a control in use, not in design.
    case DISPID_AMBIENT_USERMODE:
      ::VariantInit(result);
      result->vt = VT_BOOL;
      result->boolVal = VARIANT_TRUE;
      return S_OK;
    case DISPID_AMBIENT_UIDEAD:
    case DISPID_AMBIENT_SHOWGRABHANDLES:
    case DISPID_AMBIENT_SHOWHATCHING:
    case DISPID_AMBIENT_MESSAGEREFLECT:
      ::VariantInit(result);
      result->vt = VT_BOOL;
      result->boolVal = VARIANT_FALSE;
      return S_OK;
    case DISPID_AMBIENT_LOCALEID:
      ::VariantInit(result);
      result->vt = VT_I4;
      // The user's default locale, carried in the VT_I4 slot.
      result->lVal = static_cast<LONG>(::GetUserDefaultLCID());
      return S_OK;
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
}

}  // namespace quorvel
