// A stand-in for the system's web browser control: an in-process COM server with just what the
// program uses (OLE embedding in place, the ambient user agent, automation by name, the events'
// connection point, the document's properties by name and its IViewObject drawing). Its pages
// are described by their addresses (see fake_browser.h).
#include <windows.h>
#include <exdisp.h>
#include <exdispid.h>
#include <ocidl.h>
#include <olectl.h>

#include <mshtml.h>

#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "fake_browser.h"

namespace {

// Set in DllMain; used as the hInstance of both window classes and of the windows made from them.
HINSTANCE g_instance = nullptr;
// The only class DllGetClassObject serves; any other CLSID is refused.
const CLSID kWebBrowser = {0x8856F961, 0x340A, 0x11D0, {0xA9, 0x6B, 0x00, 0xC0, 0x4F, 0xD7, 0x05, 0xA2}};
// The events interface that sinks must answer, and the only connection point FindConnectionPoint
// offers.
const IID kBrowserEvents2 = {0x34A715A0, 0x6587, 0x11D0, {0x92, 0x4A, 0x00, 0x20, 0xAF, 0xC7, 0xAC, 0x4D}};

// Writes a REG_SZ under kStateKey in HKCU, where it can be read from outside this object. The size
// includes the terminating null.
void remember(const wchar_t* name, const std::wstring& value) {
  ::RegSetKeyValueW(HKEY_CURRENT_USER, fakebrowser::kStateKey, name, REG_SZ, value.c_str(),
                    static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}
// The same, as a REG_DWORD.
void remember(const wchar_t* name, DWORD value) {
  ::RegSetKeyValueW(HKEY_CURRENT_USER, fakebrowser::kStateKey, name, REG_DWORD, &value, sizeof(value));
}

// A page, as its address describes it.
struct Page {
  // The address as navigated; title defaults to it when the query gives no title.
  std::wstring url;
  // Taken from the "w" and "h" keys; 0 when absent or not numeric.
  int width = 0, height = 0;
  int rootWidth = -1, rootHeight = -1;  // the root element's; -1: the body's
  // Each entry is "WxH" or "deny"; the Frames item member interprets them.
  std::vector<std::wstring> frames;
  // fail is compared elsewhere with "body" and "width"; any other value has no effect.
  std::wstring fail, title;
  // Set by the mere presence of the key, whatever its value.
  bool popup = false;
};

Page pageOf(const std::wstring& url) {
  Page page;
  page.url = url;
  page.title = url;
  const std::size_t q = url.find(L'?');
  if (q == std::wstring::npos) return page;
  std::wstring rest = url.substr(q + 1);
  while (!rest.empty()) {
    const std::size_t amp = rest.find(L'&');
    const std::wstring pair = rest.substr(0, amp);
    // The last pair has no '&'; substr with npos took the whole remainder, and rest becomes empty,
    // which ends the loop.
    rest = amp == std::wstring::npos ? L"" : rest.substr(amp + 1);
    const std::size_t eq = pair.find(L'=');
    // A pair without '=' gets an empty value, so a bare "popup" still sets the flag.
    const std::wstring key = pair.substr(0, eq), value = eq == std::wstring::npos ? L"" : pair.substr(eq + 1);
    if (key == L"w") page.width = _wtoi(value.c_str());
    if (key == L"h") page.height = _wtoi(value.c_str());
    if (key == L"dw") page.rootWidth = _wtoi(value.c_str());
    if (key == L"dh") page.rootHeight = _wtoi(value.c_str());
    if (key == L"fail") page.fail = value;
    if (key == L"title") page.title = value;
    if (key == L"popup") page.popup = true;
    if (key == L"frames") {
      std::wstring list = value;
      while (!list.empty()) {
        const std::size_t comma = list.find(L',');
        page.frames.push_back(list.substr(0, comma));
        list = comma == std::wstring::npos ? L"" : list.substr(comma + 1);
      }
    }
  }
  return page;
}

VARIANT variantOf(int n) {
  VARIANT v;
  ::VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = n;
  return v;
}
VARIANT variantOf(const std::wstring& s) {
  VARIANT v;
  ::VariantInit(&v);
  v.vt = VT_BSTR;
  // The BSTR belongs to the VARIANT; whoever ends up holding it must clear it.
  v.bstrVal = ::SysAllocString(s.c_str());
  return v;
}

// An automation object whose members are looked up by name (any case).
class Dispatch : public IDispatch {
 public:
  using Member = std::function<HRESULT(DISPPARAMS* params, VARIANT* result)>;

  // IUnknown and IDispatch both map to the IDispatch base, and every other IID goes to the extra()
  // hook. Whatever pointer is returned has had this object's count raised.
  STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (riid == IID_IUnknown || riid == IID_IDispatch)
      *object = static_cast<IDispatch*>(this);
    else
      *object = extra(riid);
    if (!*object) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  // The count starts at 1 for the creator, and Release deletes through the virtual destructor when
  // it reaches 0.
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  STDMETHODIMP_(ULONG) Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  // Without type info, callers have to find members through GetIDsOfNames.
  STDMETHODIMP GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  // Only single-name lookups are answered. A DISPID is the member's 1-based position in members_,
  // so the first registered member gets 1.
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    if (count != 1) return DISP_E_UNKNOWNNAME;
    for (std::size_t i = 0; i < members_.size(); ++i)
      if (_wcsicmp(members_[i].first.c_str(), names[0]) == 0) {
        ids[0] = static_cast<DISPID>(i + 1);
        return S_OK;
      }
    ids[0] = DISPID_UNKNOWN;
    return DISP_E_UNKNOWNNAME;
  }
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                      UINT*) override {
    // Rejects anything outside 1..size, including DISPID_UNKNOWN (-1).
    if (id < 1 || id > static_cast<DISPID>(members_.size())) return DISP_E_MEMBERNOTFOUND;
    // When the caller wants no result, the member writes into this local, and clearing it releases
    // any BSTR or object the member made.
    VARIANT ignored;
    ::VariantInit(&ignored);
    const HRESULT hr = members_[static_cast<std::size_t>(id - 1)].second(params, result ? result : &ignored);
    ::VariantClear(&ignored);
    return hr;
  }

 protected:
  // Protected, so objects are destroyed only through Release.
  virtual ~Dispatch() = default;
  // Subclasses add interfaces here. The pointer returned must be one of this object's own
  // interfaces, because QueryInterface raises this object's count for it.
  virtual void* extra(REFIID) { return nullptr; }
  // The order of registration fixes the DISPIDs.
  void member(const wchar_t* name, Member m) { members_.emplace_back(name, std::move(m)); }
  // A member that holds an object made on each read (or an error).
  void objectMember(const wchar_t* name, std::function<IDispatch*()> make, HRESULT error = S_OK) {
    // A failing error is returned on every read and make is never called. On success the new
    // object's single reference goes to the result VARIANT.
    member(name, [make = std::move(make), error](DISPPARAMS*, VARIANT* result) -> HRESULT {
      if (FAILED(error)) return error;
      result->vt = VT_DISPATCH;
      result->pdispVal = make();
      return S_OK;
    });
  }
  void valueMember(const wchar_t* name, std::function<VARIANT()> value) {
    member(name, [value = std::move(value)](DISPPARAMS*, VARIANT* result) {
      *result = value();
      return S_OK;
    });
  }

 private:
  // 1 for the creator's reference.
  ULONG refs_ = 1;
  // Name and handler pairs; the index + 1 is the member's DISPID.
  std::vector<std::pair<std::wstring, Member>> members_;
};

// The typed MSHTML interfaces, with only the members the program calls. Each is a table of slots
// that answer E_NOTIMPL (one calling convention on x64: a slot may ignore its arguments) with the
// few members put at their places, which a probe finds by calling them.
using Slot = void*;
// Size of every slot table; any member found by probing must lie below this index.
constexpr int kSlots = 512;
// Written by the probe slot that was called and read by slotOf straight after the call.
int g_probed = -1;
template <int N>
HRESULT STDMETHODCALLTYPE probeSlot() {
  // Each N instantiates a separate function, so the value recorded identifies which slot was
  // called.
  g_probed = N;
  return E_NOTIMPL;
}
template <int... N>
std::array<Slot, sizeof...(N)> probeTable(std::integer_sequence<int, N...>) {
  // Slot k holds probeSlot<k>.
  return {reinterpret_cast<Slot>(&probeSlot<N>)...};
}
// The place of the member that `call` calls on an I.
template <class I, class Call>
int slotOf(Call call) {
  // Built once for each slotOf instantiation; each lambda type gives its own.
  static std::array<Slot, kSlots> table = probeTable(std::make_integer_sequence<int, kSlots>{});
  // The layout of a COM interface pointer: an object whose first word points at its vtable.
  struct {
    Slot* vtbl;
  } probe{table.data()};
  // The typed call dispatches through the fake vtable into probeSlot<k>, where k is the method's
  // vtable index, counting the inherited IUnknown and IDispatch methods. The nullptr arguments are
  // never touched.
  call(reinterpret_cast<I*>(&probe));
  return g_probed;
}

HRESULT STDMETHODCALLTYPE notImplemented() {
  return E_NOTIMPL;
}

// One typed face of an object: its table, and the object that answers for its IUnknown.
struct Face {
  // Must be the first member, so that the Face's address serves as an interface pointer.
  const Slot* vtbl;
  // Receives the face's QueryInterface, AddRef and Release, so the face shares the owner's
  // identity and lifetime.
  IUnknown* owner;
};
HRESULT STDMETHODCALLTYPE faceQueryInterface(Face* self, REFIID riid, void** object) {
  return self->owner->QueryInterface(riid, object);
}
ULONG STDMETHODCALLTYPE faceAddRef(Face* self) {
  return self->owner->AddRef();
}
ULONG STDMETHODCALLTYPE faceRelease(Face* self) {
  return self->owner->Release();
}
struct FaceTable {
  std::array<Slot, kSlots> slots;
  // Every slot starts as E_NOTIMPL. Slots 0..2 get the forwarding IUnknown methods and each listed
  // member goes to its probed place; the IDispatch slots are left as E_NOTIMPL.
  FaceTable(std::initializer_list<std::pair<int, Slot>> members) {
    slots.fill(reinterpret_cast<Slot>(&notImplemented));
    slots[0] = reinterpret_cast<Slot>(&faceQueryInterface);
    slots[1] = reinterpret_cast<Slot>(&faceAddRef);
    slots[2] = reinterpret_cast<Slot>(&faceRelease);
    for (const auto& [place, member] : members) slots[static_cast<std::size_t>(place)] = member;
  }
};

class Element : public Dispatch {
 public:
  // The element answers both by name through Invoke and through the typed IHTMLElement2 getters.
  // badWidth turns only the by-name scrollWidth into the BSTR "wide"; the typed getter still
  // returns the number.
  Element(int width, int height, bool badWidth) : width_(width), height_(height) {
    valueMember(L"scrollWidth",
                [=] { return badWidth ? variantOf(std::wstring(L"wide")) : variantOf(width); });
    valueMember(L"scrollHeight", [=] { return variantOf(height); });
  }

 protected:
  void* extra(REFIID riid) override {
    if (riid == IID_IHTMLElement) return &element_;
    if (riid == IID_IHTMLElement2) return &element2_;
    return nullptr;
  }

 private:
  // Undoes the casts that turned this into the face's owner, so the chain has to match: Element to
  // Dispatch to IDispatch.
  static Element* of(Face* self) {
    return static_cast<Element*>(static_cast<Dispatch*>(static_cast<IDispatch*>(self->owner)));
  }
  static HRESULT STDMETHODCALLTYPE scrollWidth(Face* self, long* value) {
    *value = of(self)->width_;
    return S_OK;
  }
  static HRESULT STDMETHODCALLTYPE scrollHeight(Face* self, long* value) {
    *value = of(self)->height_;
    return S_OK;
  }
  // Built on first use, with the two getters placed where probing finds get_scrollWidth and
  // get_scrollHeight.
  static const FaceTable& element2Table() {
    static const FaceTable table{
        {slotOf<IHTMLElement2>([](IHTMLElement2* e) { e->get_scrollWidth(nullptr); }),
         reinterpret_cast<Slot>(&scrollWidth)},
        {slotOf<IHTMLElement2>([](IHTMLElement2* e) { e->get_scrollHeight(nullptr); }),
         reinterpret_cast<Slot>(&scrollHeight)}};
    return table;
  }
  static const FaceTable& elementTable() {
    // A table with only the IUnknown slots filled. The IHTMLElement face serves QueryInterface and
    // the typed body and documentElement results.
    static const FaceTable table{};
    return table;
  }
  int width_, height_;
  // Declared after width_ and height_, and initialised from static tables with this object as
  // owner.
  Face element_{elementTable().slots.data(), this};
  Face element2_{element2Table().slots.data(), this};
};

class FrameDocument : public Dispatch {
 public:
  FrameDocument(int width, int height) {
    // Each read makes a new Element of the frame's size.
    objectMember(L"documentElement", [=] { return new Element(width, height, false); });
  }
};

class FrameWindow : public Dispatch {
 public:
  FrameWindow(int width, int height) {
    objectMember(L"document", [=] { return new FrameDocument(width, height); });
  }
};

class Frames : public Dispatch {
 public:
  explicit Frames(std::vector<std::wstring> frames) : frames_(std::move(frames)) {
    valueMember(L"length", [this] { return variantOf(static_cast<int>(frames_.size())); });
    // Takes exactly one argument and converts it to an int. An index out of range gives
    // E_INVALIDARG and a "deny" entry gives E_ACCESSDENIED. Otherwise "WxH" is parsed: "320x240"
    // gives 320 by 240, and an entry without 'x' gets height 0.
    member(L"item", [this](DISPPARAMS* params, VARIANT* result) -> HRESULT {
      if (!params || params->cArgs != 1) return DISP_E_BADPARAMCOUNT;
      VARIANT index;
      ::VariantInit(&index);
      if (FAILED(::VariantChangeType(&index, &params->rgvarg[0], 0, VT_I4))) return DISP_E_TYPEMISMATCH;
      if (index.lVal < 0 || index.lVal >= static_cast<LONG>(frames_.size())) return E_INVALIDARG;
      const std::wstring& f = frames_[static_cast<std::size_t>(index.lVal)];
      if (f == L"deny") return E_ACCESSDENIED;
      const std::size_t x = f.find(L'x');
      result->vt = VT_DISPATCH;
      result->pdispVal = new FrameWindow(_wtoi(f.substr(0, x).c_str()),
                                         x == std::wstring::npos ? 0 : _wtoi(f.substr(x + 1).c_str()));
      return S_OK;
    });
  }

 private:
  std::vector<std::wstring> frames_;
};

// The document: its properties by name, and a view that paints the known pattern.
class Document : public Dispatch, public IViewObject {
 public:
  explicit Document(const Page& page) : page_(page) {
    // Set in the body rather than in member initialisers, since the owner is this object seen as
    // IDispatch.
    document2_ = {document2Table().slots.data(), static_cast<IDispatch*>(this)};
    document3_ = {document3Table().slots.data(), static_cast<IDispatch*>(this)};
    // fail=body makes the body fail both by name and through the typed getter. fail=width affects
    // only the by-name scrollWidth of the body.
    const bool noBody = page.fail == L"body", badWidth = page.fail == L"width";
    objectMember(
        L"body", [this, badWidth] { return new Element(page_.width, page_.height, badWidth); },
        noBody ? E_FAIL : S_OK);
    // The by-name documentElement uses the page's w and h; only the typed get_documentElement
    // honours dw and dh.
    objectMember(L"documentElement", [this] { return new Element(page_.width, page_.height, false); });
    objectMember(L"frames", [this] { return new Frames(page_.frames); });
    valueMember(L"title", [this] { return variantOf(page_.title); });
  }
  // Both bases declare the IUnknown methods; forwarding all of them to Dispatch keeps a single
  // count.
  STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
    return Dispatch::QueryInterface(riid, object);
  }
  STDMETHODIMP_(ULONG) AddRef() override { return Dispatch::AddRef(); }
  STDMETHODIMP_(ULONG) Release() override { return Dispatch::Release(); }

  // Paints only the content aspect, into a given dc and bounds. Each pixel comes from
  // fakebrowser::pagePixel(x, y), with x and y relative to the bounds' top-left.
  STDMETHODIMP Draw(DWORD aspect, LONG, void*, DVTARGETDEVICE*, HDC, HDC dc, LPCRECTL bounds, LPCRECTL,
                    BOOL(STDMETHODCALLTYPE*)(ULONG_PTR), ULONG_PTR) override {
    if (aspect != DVASPECT_CONTENT || !dc || !bounds) return E_INVALIDARG;
    const int width = bounds->right - bounds->left, height = bounds->bottom - bounds->top;
    // Empty or inverted bounds succeed without drawing.
    if (width <= 0 || height <= 0) return S_OK;
    // The product is computed in size_t.
    std::vector<uint32_t> pixels(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        pixels[static_cast<std::size_t>(y) * width + x] = fakebrowser::pagePixel(x, y);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = width;
    // A negative height makes the DIB top-down, so the first row of pixels is the top line.
    bi.bmiHeader.biHeight = -height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    ::SetDIBitsToDevice(dc, bounds->left, bounds->top, width, height, 0, 0, 0, height, pixels.data(), &bi,
                        DIB_RGB_COLORS);
    return S_OK;
  }
  STDMETHODIMP GetColorSet(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, LOGPALETTE**) override {
    return E_NOTIMPL;
  }
  STDMETHODIMP Freeze(DWORD, LONG, void*, DWORD*) override { return E_NOTIMPL; }
  STDMETHODIMP Unfreeze(DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP SetAdvise(DWORD, DWORD, IAdviseSink*) override { return E_NOTIMPL; }
  STDMETHODIMP GetAdvise(DWORD*, DWORD*, IAdviseSink**) override { return E_NOTIMPL; }

 protected:
  void* extra(REFIID riid) override {
    if (riid == IID_IViewObject) return static_cast<IViewObject*>(this);
    // The typed faces go through the same forwarding IUnknown, so they share this object's count.
    if (riid == IID_IHTMLDocument2) return &document2_;
    if (riid == IID_IHTMLDocument3) return &document3_;
    return nullptr;
  }

 private:
  static Document* of(Face* self) {
    return static_cast<Document*>(static_cast<Dispatch*>(static_cast<IDispatch*>(self->owner)));
  }
  // The typed get_body: a new Element of the page's size, or E_FAIL for fail=body.
  static HRESULT STDMETHODCALLTYPE body(Face* self, IHTMLElement** element) {
    const Page& p = of(self)->page_;
    if (p.fail == L"body") return E_FAIL;
    auto* e = new Element(p.width, p.height, false);
    // QueryInterface raises the count to 2 and Release drops the creator's reference, leaving the
    // caller with one; if the query fails, the element is deleted.
    const HRESULT hr = e->QueryInterface(IID_IHTMLElement, reinterpret_cast<void**>(element));
    e->Release();
    return hr;
  }
  static HRESULT STDMETHODCALLTYPE documentElement(Face* self, IHTMLElement** element) {
    const Page& p = of(self)->page_;
    // For example, "?w=300&h=200&dw=500" gives 500 by 200; a negative value (the default -1) falls
    // back to the body's size.
    auto* e = new Element(p.rootWidth >= 0 ? p.rootWidth : p.width,
                          p.rootHeight >= 0 ? p.rootHeight : p.height, false);
    const HRESULT hr = e->QueryInterface(IID_IHTMLElement, reinterpret_cast<void**>(element));
    e->Release();
    return hr;
  }
  static const FaceTable& document2Table() {
    static const FaceTable table{{slotOf<IHTMLDocument2>([](IHTMLDocument2* d) { d->get_body(nullptr); }),
                                  reinterpret_cast<Slot>(&body)}};
    return table;
  }
  static const FaceTable& document3Table() {
    static const FaceTable table{
        {slotOf<IHTMLDocument3>([](IHTMLDocument3* d) { d->get_documentElement(nullptr); }),
         reinterpret_cast<Slot>(&documentElement)}};
    return table;
  }
  Page page_;
  Face document2_{}, document3_{};
};

// Posted to the message window, so the events fire later from the message loop rather than inside
// Navigate2, GoBack or GoForward.
constexpr UINT kFire = WM_APP + 1;

class Browser : public Dispatch,
                public IOleObject,
                public IOleInPlaceObject,
                public IOleControl,
                public IConnectionPointContainer,
                public IConnectionPoint {
 public:
  // A message-only window whose user data points at this object, so messageProc can reach fire.
  // Its class is registered in DllMain.
  Browser() {
    message_ = ::CreateWindowExW(0, L"FakeBrowserMessages", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                 g_instance, nullptr);
    ::SetWindowLongPtrW(message_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    // Automation passes arguments last first, so the URL is the last rgvarg entry, unwrapped if
    // passed by reference and converted to a BSTR. It is recorded under "Navigated" as given,
    // before navigate adds any scheme.
    member(L"Navigate2", [this](DISPPARAMS* params, VARIANT*) -> HRESULT {
      if (!params || params->cArgs < 1) return DISP_E_BADPARAMCOUNT;
      VARIANT url;
      ::VariantInit(&url);
      VARIANT* arg = &params->rgvarg[params->cArgs - 1];
      if (arg->vt == (VT_BYREF | VT_VARIANT)) arg = arg->pvarVal;
      if (FAILED(::VariantChangeType(&url, arg, 0, VT_BSTR))) return DISP_E_TYPEMISMATCH;
      const std::wstring given(url.bstrVal, ::SysStringLen(url.bstrVal));
      ::VariantClear(&url);
      remember(L"Navigated", given);
      navigate(given);
      return S_OK;
    });
    member(L"GoBack", [this](DISPPARAMS*, VARIANT*) -> HRESULT {
      // At the first entry there is nothing to go back to. Otherwise history is kept as it is and
      // only the position moves.
      if (position_ <= 0) return E_FAIL;
      --position_;
      ::PostMessageW(message_, kFire, 0, 0);
      return S_OK;
    });
    member(L"GoForward", [this](DISPPARAMS*, VARIANT*) -> HRESULT {
      // Fails at the last entry, for example position 2 of 3 entries.
      if (position_ + 1 >= static_cast<int>(history_.size())) return E_FAIL;
      ++position_;
      ::PostMessageW(message_, kFire, 0, 0);
      return S_OK;
    });
    member(L"LocationURL", [this](DISPPARAMS*, VARIANT* result) -> HRESULT {
      *result = variantOf(position_ >= 0 ? history_[static_cast<std::size_t>(position_)] : std::wstring());
      return S_OK;
    });
    member(L"Document", [this](DISPPARAMS*, VARIANT* result) -> HRESULT {
      result->vt = VT_DISPATCH;
      // A null object before any navigation; otherwise each read builds a new Document from the
      // current URL.
      result->pdispVal =
          position_ >= 0 ? new Document(pageOf(history_[static_cast<std::size_t>(position_)])) : nullptr;
      return S_OK;
    });
  }

  STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
    return Dispatch::QueryInterface(riid, object);
  }
  STDMETHODIMP_(ULONG) AddRef() override { return Dispatch::AddRef(); }
  STDMETHODIMP_(ULONG) Release() override { return Dispatch::Release(); }

  // IOleObject
  STDMETHODIMP SetClientSite(IOleClientSite* site) override {
    // The browser holds one reference to its current site, and drops it again in the destructor.
    if (site_) site_->Release();
    site_ = site;
    if (site_) site_->AddRef();
    return S_OK;
  }
  STDMETHODIMP GetClientSite(IOleClientSite** site) override {
    *site = site_;
    if (site_) site_->AddRef();
    return S_OK;
  }
  STDMETHODIMP SetHostNames(LPCOLESTR, LPCOLESTR) override { return S_OK; }
  // Only the view is torn down; the site and the sinks stay.
  STDMETHODIMP Close(DWORD) override {
    InPlaceDeactivate();
    return S_OK;
  }
  STDMETHODIMP SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
  STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
  STDMETHODIMP InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP GetClipboardData(DWORD, IDataObject**) override { return E_NOTIMPL; }
  // Accepts only the activation verbs. A second activation returns S_OK without making another
  // view.
  STDMETHODIMP DoVerb(LONG verb, LPMSG, IOleClientSite* site, LONG, HWND parent, LPCRECT rect) override {
    if (verb != OLEIVERB_INPLACEACTIVATE && verb != OLEIVERB_SHOW && verb != OLEIVERB_UIACTIVATE)
      return E_NOTIMPL;
    if (view_) return S_OK;
    IOleInPlaceSite* inPlace = nullptr;
    if (!site || FAILED(site->QueryInterface(IID_IOleInPlaceSite, reinterpret_cast<void**>(&inPlace))))
      return E_FAIL;
    // Only an exact S_OK counts as consent; S_FALSE refuses.
    if (inPlace->CanInPlaceActivate() != S_OK) {
      inPlace->Release();
      return E_FAIL;
    }
    inPlace->OnInPlaceActivate();
    IOleInPlaceFrame* frame = nullptr;
    IOleInPlaceUIWindow* document = nullptr;
    RECT position{}, clip{};
    OLEINPLACEFRAMEINFO info{};
    info.cb = sizeof(info);
    // The frame and document windows are not used, only released; position supplies the size when
    // no rect was passed.
    if (SUCCEEDED(inPlace->GetWindowContext(&frame, &document, &position, &clip, &info))) {
      if (frame) frame->Release();
      if (document) document->Release();
    }
    inPlace->Release();
    const RECT r = rect ? *rect : position;
    // The view is a visible child of the given parent window.
    view_ = ::CreateWindowExW(0, L"FakeBrowserView", L"", WS_CHILD | WS_VISIBLE, r.left, r.top,
                              r.right - r.left, r.bottom - r.top, parent, nullptr, g_instance, nullptr);
    return S_OK;
  }
  STDMETHODIMP EnumVerbs(IEnumOLEVERB**) override { return E_NOTIMPL; }
  STDMETHODIMP Update() override { return S_OK; }
  STDMETHODIMP IsUpToDate() override { return S_OK; }
  STDMETHODIMP GetUserClassID(CLSID* id) override {
    *id = kWebBrowser;
    return S_OK;
  }
  STDMETHODIMP GetUserType(DWORD, LPOLESTR*) override { return E_NOTIMPL; }
  // Accepted and ignored; the view's size follows SetObjectRects.
  STDMETHODIMP SetExtent(DWORD, SIZEL*) override { return S_OK; }
  STDMETHODIMP GetExtent(DWORD, SIZEL*) override { return E_NOTIMPL; }
  STDMETHODIMP Advise(IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
  // IOleObject and IConnectionPoint declare the same Unadvise, so this one override serves both.
  // The cookie is a 1-based index into sinks_, and the entry is nulled rather than erased so other
  // cookies keep their meaning.
  STDMETHODIMP Unadvise(DWORD cookie) override {
    if (cookie < 1 || cookie > sinks_.size() || !sinks_[cookie - 1]) return CONNECT_E_NOCONNECTION;
    sinks_[cookie - 1]->Release();
    sinks_[cookie - 1] = nullptr;
    return S_OK;
  }
  STDMETHODIMP EnumAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
  STDMETHODIMP GetMiscStatus(DWORD, DWORD* status) override {
    *status = OLEMISC_SETCLIENTSITEFIRST | OLEMISC_ACTIVATEWHENVISIBLE | OLEMISC_INSIDEOUT;
    return S_OK;
  }
  STDMETHODIMP SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }

  // IOleInPlaceObject
  STDMETHODIMP GetWindow(HWND* window) override {
    *window = view_;
    // Before activation, or after deactivation, there is no window.
    return view_ ? S_OK : E_FAIL;
  }
  STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP InPlaceDeactivate() override {
    if (view_) ::DestroyWindow(view_);
    view_ = nullptr;
    return S_OK;
  }
  STDMETHODIMP UIDeactivate() override { return S_OK; }
  // Moves and repaints the view; the clip rectangle is ignored.
  STDMETHODIMP SetObjectRects(LPCRECT position, LPCRECT) override {
    if (view_ && position)
      ::MoveWindow(view_, position->left, position->top, position->right - position->left,
                   position->bottom - position->top, TRUE);
    return S_OK;
  }
  STDMETHODIMP ReactivateAndUndo() override { return E_NOTIMPL; }

  // IOleControl
  STDMETHODIMP GetControlInfo(CONTROLINFO*) override { return E_NOTIMPL; }
  STDMETHODIMP OnMnemonic(MSG*) override { return E_NOTIMPL; }
  STDMETHODIMP OnAmbientPropertyChange(DISPID id) override {
    // Acts only when DISPID -5513 changed or DISPID_UNKNOWN signals a change of all ambient
    // properties.
    if (id != -5513 && id != DISPID_UNKNOWN) return S_OK;
    IDispatch* ambient = nullptr;
    // Without a site, or when the site has no IDispatch, nothing is read.
    if (!site_ || FAILED(site_->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&ambient))))
      return S_OK;
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    VARIANT value;
    ::VariantInit(&value);
    if (SUCCEEDED(
            ambient->Invoke(-5513, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &value, nullptr, nullptr)) &&
        value.vt == VT_BSTR)
      remember(L"UserAgent", std::wstring(value.bstrVal, ::SysStringLen(value.bstrVal)));
    ::VariantClear(&value);
    ambient->Release();
    return S_OK;
  }
  STDMETHODIMP FreezeEvents(BOOL) override { return S_OK; }

  // IConnectionPointContainer
  STDMETHODIMP EnumConnectionPoints(IEnumConnectionPoints**) override { return E_NOTIMPL; }
  STDMETHODIMP FindConnectionPoint(REFIID riid, IConnectionPoint** point) override {
    *point = nullptr;
    // Only kBrowserEvents2 is offered, and the browser itself is the connection point, with a
    // reference raised for the caller.
    if (riid != kBrowserEvents2) return CONNECT_E_NOCONNECTION;
    *point = static_cast<IConnectionPoint*>(this);
    AddRef();
    return S_OK;
  }
  // IConnectionPoint
  STDMETHODIMP GetConnectionInterface(IID* iid) override {
    *iid = kBrowserEvents2;
    return S_OK;
  }
  STDMETHODIMP GetConnectionPointContainer(IConnectionPointContainer** container) override {
    *container = this;
    AddRef();
    return S_OK;
  }
  // The sink must answer kBrowserEvents2, and the reference from that query is kept until Unadvise
  // or the destructor. The cookie is the new length of sinks_, so the first sink gets 1.
  STDMETHODIMP Advise(IUnknown* sink, DWORD* cookie) override {
    IDispatch* events = nullptr;
    if (FAILED(sink->QueryInterface(kBrowserEvents2, reinterpret_cast<void**>(&events))))
      return CONNECT_E_CANNOTCONNECT;
    sinks_.push_back(events);
    *cookie = static_cast<DWORD>(sinks_.size());
    return S_OK;
  }
  STDMETHODIMP EnumConnections(IEnumConnections**) override { return E_NOTIMPL; }

  // The page now shown announces itself, as a browser does once a page has loaded.
  void fire() {
    // Keeps the browser alive while the sinks run, even if one of them drops the last outside
    // reference.
    AddRef();
    // fire runs only from a kFire posted after navigation, so position_ is at least 0.
    const Page page = pageOf(history_[static_cast<std::size_t>(position_)]);
    if (page.popup) {
      VARIANT_BOOL cancel = VARIANT_FALSE;
      IDispatch* none = nullptr;
      VARIANT args[5];
      for (auto& a : args) ::VariantInit(&a);
      // Automation order, last first: bstrUrl, bstrUrlContext, dwFlags, Cancel, ppDisp.
      args[0] = variantOf(std::wstring(L"http://popup.test/"));
      args[1] = variantOf(page.url);
      args[2] = variantOf(0);
      // Cancel is passed by reference to a local that sinks may set. It is recorded under
      // "PopupCancelled" as 1 or 0.
      args[3].vt = VT_BYREF | VT_BOOL;
      args[3].pboolVal = &cancel;
      args[4].vt = VT_BYREF | VT_DISPATCH;
      args[4].ppdispVal = &none;
      send(DISPID_NEWWINDOW3, args, 5);
      ::VariantClear(&args[0]);
      ::VariantClear(&args[1]);
      remember(L"PopupCancelled", cancel ? 1u : 0u);
    }
    // Arguments are last first: [1] is the command, [0] whether it is enabled. For example, 3
    // entries at position 1 enable both forward and back.
    VARIANT state[2];
    state[1] = variantOf(CSC_NAVIGATEFORWARD);
    state[0].vt = VT_BOOL;
    state[0].boolVal = position_ + 1 < static_cast<int>(history_.size()) ? VARIANT_TRUE : VARIANT_FALSE;
    send(DISPID_COMMANDSTATECHANGE, state, 2);
    state[1] = variantOf(CSC_NAVIGATEBACK);
    state[0].boolVal = position_ > 0 ? VARIANT_TRUE : VARIANT_FALSE;
    send(DISPID_COMMANDSTATECHANGE, state, 2);
    VARIANT title = variantOf(page.title);
    send(DISPID_TITLECHANGE, &title, 1);
    ::VariantClear(&title);
    // DocumentComplete gets the browser itself as pDisp, without an added reference, so that slot
    // is not cleared.
    VARIANT complete[2];
    complete[1].vt = VT_DISPATCH;
    complete[1].pdispVal = static_cast<IDispatch*>(this);
    complete[0] = variantOf(page.url);
    send(DISPID_DOCUMENTCOMPLETE, complete, 2);
    ::VariantClear(&complete[0]);
    // Repaints the view, when there is one, for the newly shown page.
    if (view_) ::InvalidateRect(view_, nullptr, TRUE);
    Release();
  }

 protected:
  // Releases everything the browser holds: the view, the sinks still connected, the site and the
  // message window.
  ~Browser() override {
    InPlaceDeactivate();
    for (IDispatch* s : sinks_)
      if (s) s->Release();
    if (site_) site_->Release();
    if (message_) ::DestroyWindow(message_);
  }
  void* extra(REFIID riid) override {
    if (riid == IID_IOleObject) return static_cast<IOleObject*>(this);
    if (riid == IID_IOleWindow || riid == IID_IOleInPlaceObject) return static_cast<IOleInPlaceObject*>(this);
    if (riid == IID_IOleControl) return static_cast<IOleControl*>(this);
    if (riid == IID_IConnectionPointContainer) return static_cast<IConnectionPointContainer*>(this);
    return nullptr;
  }

 private:
  void navigate(const std::wstring& given) {
    const std::wstring url =
        given == L"about:blank" || given.find(L"://") != std::wstring::npos ? given : L"http://" + given;
    if (position_ >= 0) history_.resize(static_cast<std::size_t>(position_) + 1);
    history_.push_back(url);
    position_ = static_cast<int>(history_.size()) - 1;
    ::PostMessageW(message_, kFire, 0, 0);
  }
  void send(DISPID id, VARIANT* args, UINT count) {
    DISPPARAMS params{args, nullptr, count, 0};
    // Iterates over a copy, so a sink that advises or unadvises during an event does not disturb
    // the loop; unadvised (null) entries are skipped.
    const std::vector<IDispatch*> sinks = sinks_;
    for (IDispatch* s : sinks)
      if (s) s->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
  }

  IOleClientSite* site_ = nullptr;
  HWND view_ = nullptr, message_ = nullptr;
  std::vector<IDispatch*> sinks_;
  std::vector<std::wstring> history_;
  // -1 until the first navigation; otherwise the index into history_.
  int position_ = -1;
};

// Reaches the browser through the window's user data and fires its events; other messages go to
// the default procedure.
LRESULT CALLBACK messageProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == kFire) {
    if (auto* browser = reinterpret_cast<Browser*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA))) browser->fire();
    return 0;
  }
  return ::DefWindowProcW(hwnd, msg, wp, lp);
}

// Paints the view white with one centred line of text.
LRESULT CALLBACK viewProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(hwnd, &ps);
    RECT r;
    ::GetClientRect(hwnd, &r);
    ::FillRect(dc, &r, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    ::DrawTextW(dc, L"stand-in browser page", -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    ::EndPaint(hwnd, &ps);
    return 0;
  }
  return ::DefWindowProcW(hwnd, msg, wp, lp);
}

class Factory : public IClassFactory {
 public:
  STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
    if (riid != IID_IUnknown && riid != IID_IClassFactory) {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    *object = this;
    return S_OK;
  }
  // The factory is a static object, so its count is not tracked and the returned values are fixed.
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  // Each call makes a new Browser. The query raises its count and Release drops the creator's
  // reference, so on failure the browser is deleted.
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
    *object = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    auto* browser = new Browser();
    const HRESULT hr = browser->QueryInterface(riid, object);
    browser->Release();
    return hr;
  }
  STDMETHODIMP LockServer(BOOL) override { return S_OK; }
};

Factory g_factory;

}  // namespace

// On attach, registers both window classes. Browser's constructor needs "FakeBrowserMessages" and
// DoVerb needs "FakeBrowserView".
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void*) {
  if (reason == DLL_PROCESS_ATTACH) {
    g_instance = instance;
    WNDCLASSW wc{};
    wc.hInstance = instance;
    wc.lpfnWndProc = messageProc;
    wc.lpszClassName = L"FakeBrowserMessages";
    ::RegisterClassW(&wc);
    wc.lpfnWndProc = viewProc;
    wc.lpszClassName = L"FakeBrowserView";
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    ::RegisterClassW(&wc);
  }
  return TRUE;
}

// Hands out the static factory, only for kWebBrowser.
extern "C" HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID riid, void** object) {
  if (clsid != kWebBrowser) return CLASS_E_CLASSNOTAVAILABLE;
  return g_factory.QueryInterface(riid, object);
}

// S_FALSE keeps the DLL loaded, and with it the static factory and the registered window classes.
extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow() {
  return S_FALSE;
}
