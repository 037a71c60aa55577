/*
 * Embeds the system's web browser control in a child window whose class does nothing of its own.
 * The first layout creates that window and embeds the control: a site and an event sink, each held
 * by one reference, are attached, the control is activated in place and its events are connected.
 * Navigation and queries go through the control's automation interface, and failures there are
 * swallowed. Keyboard messages for the window or its children can be handed to the control's
 * accelerators, and the destructor undoes the embedding in reverse order.
 */
#include "capture/web_browser_win.h"

#include <exdisp.h>
#include <mshtmdid.h>
#include <ocidl.h>
#include <olectl.h>

#include <utility>

#include "capture/automation_win.h"
#include "capture/browser_site_win.h"
#include "ui/window_class_win.h"

namespace quorvel {

using Microsoft::WRL::ComPtr;

namespace {
// Every message goes to the default procedure; the host window has no behaviour of its own.
LRESULT CALLBACK hostProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept {
  return ::DefWindowProcW(hwnd, msg, wp, lp);
}
}  // namespace

TWebBrowser::TWebBrowser(ui::Component* owner, std::string name, BrowserEvents::Handlers events)
    : ui::Control(owner, std::move(name), ui::DesignRect{}), handlers_(std::move(events)) {}

TWebBrowser::~TWebBrowser() {
  // Teardown runs in reverse of embed: the events are disconnected, then the control is
  // deactivated, closed and cut from its site, and the site is released last.
  if (connection_) connection_->Unadvise(cookie_);
  connection_.Reset();
  if (events_) {
    events_->detach();
    events_->Release();
  }
  if (object_) {
    ComPtr<IOleInPlaceObject> inPlace;
    if (SUCCEEDED(object_.As(&inPlace))) inPlace->InPlaceDeactivate();
    object_->Close(OLECLOSE_NOSAVE);
    object_->SetClientSite(nullptr);
    object_.Reset();
  }
  if (site_) {
    site_->detach();
    site_->Release();
  }
}

void TWebBrowser::create() {
  ui::ensureWindowClass(L"QuorvelBrowserHost", &hostProc);
  createWindow(L"QuorvelBrowserHost", WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS);
  embed();
}

void TWebBrowser::embed() {
  ComPtr<IOleObject> object;
  // No control on this system: the window stays empty, and there is never a document.
  if (FAILED(::CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&object))))
    return;
  // The site reads FUserAgent through this callback when asked, so a later SetUserAgent only has
  // to notify the control. Both objects are kept even when SetClientSite fails, and the destructor
  // releases them.
  site_ = new BrowserSite(BrowserSite::Host{hwnd_, [this] { return FUserAgent; }});
  events_ = new BrowserEvents(handlers_);
  if (FAILED(object->SetClientSite(site_))) return;
  object_ = object;
  ::OleSetContainedObject(object.Get(), TRUE);
  RECT client{};
  ::GetClientRect(hwnd_, &client);
  // The control is activated in place over the whole client area of our window.
  object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, site_, 0, hwnd_, &client);
  ComPtr<IConnectionPointContainer> points;
  // When Advise fails the connection is dropped, so the destructor never unadvises a cookie that
  // was not issued.
  if (SUCCEEDED(object.As(&points)) &&
      SUCCEEDED(points->FindConnectionPoint(DIID_DWebBrowserEvents2, &connection_)) &&
      FAILED(connection_->Advise(static_cast<IDispatch*>(events_), &cookie_)))
    connection_.Reset();
}

ComPtr<IDispatch> TWebBrowser::automation() const {
  ComPtr<IDispatch> dispatch;
  if (object_) object_.As(&dispatch);
  return dispatch;
}

void TWebBrowser::SetUserAgent(const std::wstring& agent) {
  FUserAgent = agent;
  ComPtr<IOleControl> control;
  if (object_ && SUCCEEDED(object_.As(&control))) control->OnAmbientPropertyChange(DISPID_AMBIENT_USERAGENT);
}

void TWebBrowser::Navigate(const std::wstring& url) {
  const ComPtr<IDispatch> browser = automation();
  if (!browser) return;
  VARIANT address;
  ::VariantInit(&address);
  address.vt = VT_BSTR;
  // The BSTR belongs to address, and VariantClear frees it after the call, also when the call
  // threw, because the exception is caught.
  address.bstrVal = ::SysAllocStringLen(url.data(), static_cast<UINT>(url.size()));
  try {
    dispatchCall(browser.Get(), L"Navigate2", {address});
  } catch (const std::exception&) {
    // The control shows its own error page; a refusal here has nothing more to say.
  }
  ::VariantClear(&address);
}

void TWebBrowser::GoBack() {
  try {
    if (const auto browser = automation()) dispatchCall(browser.Get(), L"GoBack");
  } catch (const std::exception&) {
    // No page to go back to: the button was about to be disabled.
  }
}

void TWebBrowser::GoForward() {
  try {
    if (const auto browser = automation()) dispatchCall(browser.Get(), L"GoForward");
  } catch (const std::exception&) {
  }
}

std::wstring TWebBrowser::LocationURL() const {
  try {
    if (const auto browser = automation()) {
      Variant url;
      dispatchGet(browser.Get(), L"LocationURL", url);
      return textOf(url);
    }
  } catch (const std::exception&) {
  }
  return {};
}

ComPtr<IDispatch> TWebBrowser::Document() const {
  try {
    if (const auto browser = automation()) {
      Variant document;
      dispatchGet(browser.Get(), L"Document", document);
      if ((*document).vt == VT_DISPATCH && (*document).pdispVal)
        return ComPtr<IDispatch>((*document).pdispVal);
    }
  } catch (const std::exception&) {
  }
  return nullptr;
}

void TWebBrowser::layout() {
  // The first layout creates the window, and with it the control; bounds set before then are
  // applied here.
  if (!hwnd_) create();
  if (alignClient_)
    ::SetWindowPos(hwnd_, nullptr, clientBounds_.left, clientBounds_.top,
                   clientBounds_.right - clientBounds_.left, clientBounds_.bottom - clientBounds_.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
}

void TWebBrowser::setClientBounds(const RECT& bounds) {
  clientBounds_ = bounds;
  if (hwnd_ && alignClient_) layout();
}

void TWebBrowser::setAlignClient(bool align) {
  alignClient_ = align;
  if (hwnd_ && align) layout();
}

void TWebBrowser::setSize(int width, int height) {
  if (hwnd_) ::SetWindowPos(hwnd_, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

int TWebBrowser::width() const {
  RECT r{};
  // Without a window, width and height both report 0.
  if (hwnd_) ::GetWindowRect(hwnd_, &r);
  return r.right - r.left;
}

int TWebBrowser::height() const {
  RECT r{};
  if (hwnd_) ::GetWindowRect(hwnd_, &r);
  return r.bottom - r.top;
}

void TWebBrowser::resized() {
  ComPtr<IOleInPlaceObject> inPlace;
  if (!object_ || FAILED(object_.As(&inPlace))) return;
  RECT client{};
  ::GetClientRect(hwnd_, &client);
  // The client area serves as both the control's position and its clip rectangle.
  inPlace->SetObjectRects(&client, &client);
}

bool TWebBrowser::filterMessage(UINT msg, WPARAM, LPARAM, LRESULT&) {
  // Returning false lets WM_SIZE go on to default handling; the control is only told its new
  // rectangle.
  if (msg == WM_SIZE) resized();
  return false;
}

bool TWebBrowser::translateAccelerator(MSG& msg) {
  // Only keyboard messages aimed at our window or one of its children go to the control.
  if (!object_ || !hwnd_ || msg.message < WM_KEYFIRST || msg.message > WM_KEYLAST) return false;
  if (msg.hwnd != hwnd_ && !::IsChild(hwnd_, msg.hwnd)) return false;
  // The active object the site was given is preferred; otherwise the control itself is asked for
  // that interface. Only S_OK counts as taken.
  ComPtr<IOleInPlaceActiveObject> active(site_ ? site_->activeObject() : nullptr);
  if (!active) object_.As(&active);
  return active && active->TranslateAccelerator(&msg) == S_OK;
}

}  // namespace quorvel
