/*
 * Answers WM_GETOBJECT for a control's client area with an IAccessible object that wraps the
 * system's standard one. answerGetObject creates the standard object, wraps it together with a
 * liveness token and a facts callback, and hands the wrapper to LresultFromObject. For the control
 * itself, the wrapper answers name, value, default action, role, state and the default-action call
 * from freshly fetched facts. Everything else, and every child, goes to the standard object. Once
 * the token has expired, every IAccessible call except the put_ ones returns CO_E_OBJNOTCONNECTED,
 * because clients may still hold the object after the control is gone.
 */
#include "ui/accessible_win.h"

#include <oleacc.h>

#include <atomic>
#include <utility>

namespace quorvel::ui {

namespace {

BSTR toBstr(const std::wstring& text) {
  // The length is passed explicitly. The result is null when allocation fails, which text() turns
  // into E_OUTOFMEMORY.
  return ::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}

bool isSelf(const VARIANT& child) {
  // Only a VT_I4 CHILDID_SELF means the control itself. Any other child id or variant type is
  // answered by the standard object.
  return child.vt == VT_I4 && child.lVal == CHILDID_SELF;
}

// The control's own client object: the facts it was given for the control itself, the system's
// standard object for its parts and for everything else.
class AccessibleControl final : public IAccessible {
 public:
  // Takes over the caller's reference to standard and releases it in the destructor. alive is only
  // observed, so the wrapper never keeps the control alive.
  AccessibleControl(IAccessible* standard, std::weak_ptr<const void> alive,
                    std::function<AccessibleFacts()> facts)
      : standard_(standard), alive_(std::move(alive)), facts_(std::move(facts)) {}
  AccessibleControl(const AccessibleControl&) = delete;
  AccessibleControl& operator=(const AccessibleControl&) = delete;

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    // These three interfaces return this object, so the overrides below are reached. Any other
    // interface is answered by the standard object, which hands out its own pointer.
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IAccessible) {
      *out = static_cast<IAccessible*>(this);
      AddRef();
      return S_OK;
    }
    // The window and the enumeration of the parts are the standard object's.
    return standard_->QueryInterface(iid, out);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  // The count starts at 1 for the creator. The object deletes itself when the count reaches zero,
  // which is why the destructor is private.
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  // IDispatch: screen readers call the interface directly; the type information is none.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                   UINT*) override {
    return E_NOTIMPL;
  }

  // IAccessible
  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
    return gone() ? CO_E_OBJNOTCONNECTED : standard_->get_accParent(parent);
  }
  HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override {
    return gone() ? CO_E_OBJNOTCONNECTED : standard_->get_accChildCount(count);
  }
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** out) override {
    return gone() ? CO_E_OBJNOTCONNECTED : standard_->get_accChild(child, out);
  }
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
    return text(child, name, &AccessibleFacts::name, &IAccessible::get_accName);
  }
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
    return text(child, value, &AccessibleFacts::value, &IAccessible::get_accValue);
  }
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* out) override {
    return gone() ? CO_E_OBJNOTCONNECTED : standard_->get_accDescription(child, out);
  }
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
    if (gone()) return CO_E_OBJNOTCONNECTED;
    if (!role) return E_POINTER;
    if (isSelf(child)) {
      // A role of 0 in the facts means the control has none of its own, and the standard role is
      // used.
      if (const long r = facts_().role) {
        ::VariantInit(role);
        role->vt = VT_I4;
        role->lVal = r;
        return S_OK;
      }
    }
    return standard_->get_accRole(child, role);
  }
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
    if (gone()) return CO_E_OBJNOTCONNECTED;
    const HRESULT hr = standard_->get_accState(child, state);
    // Flags from the facts are ORed onto the standard state. They can add flags but never clear
    // one.
    if (SUCCEEDED(hr) && state && state->vt == VT_I4 && isSelf(child)) state->lVal |= facts_().state;
    return hr;
  }
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* out) override {
    return gone() ? CO_E_OBJNOTCONNECTED : standard_->get_accHelp(child, out);
  }
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, long* topic) override {
    return gone() ? CO_E_OBJNOTCONNECTED : standard_->get_accHelpTopic(file, child, topic);
  }
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* out) override {
    return gone() ? CO_E_OBJNOTCONNECTED : standard_->get_accKeyboardShortcut(child, out);
  }
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* out) override {
    return gone() ? CO_E_OBJNOTCONNECTED : standard_->get_accFocus(out);
  }
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* out) override {
    return gone() ? CO_E_OBJNOTCONNECTED : standard_->get_accSelection(out);
  }
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
    return text(child, action, &AccessibleFacts::defaultAction, &IAccessible::get_accDefaultAction);
  }
  HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override {
    return gone() ? CO_E_OBJNOTCONNECTED : standard_->accSelect(flags, child);
  }
  HRESULT STDMETHODCALLTYPE accLocation(long* x, long* y, long* w, long* h, VARIANT child) override {
    return gone() ? CO_E_OBJNOTCONNECTED : standard_->accLocation(x, y, w, h, child);
  }
  HRESULT STDMETHODCALLTYPE accNavigate(long dir, VARIANT start, VARIANT* end) override {
    return gone() ? CO_E_OBJNOTCONNECTED : standard_->accNavigate(dir, start, end);
  }
  HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* child) override {
    return gone() ? CO_E_OBJNOTCONNECTED : standard_->accHitTest(x, y, child);
  }
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
    if (gone()) return CO_E_OBJNOTCONNECTED;
    if (isSelf(child)) {
      // The facts are fetched on each call, so each answer reflects the control as it is now.
      const AccessibleFacts f = facts_();
      // Without a doDefaultAction callback, the standard object's default action runs.
      if (f.doDefaultAction) {
        f.doDefaultAction();
        return S_OK;
      }
    }
    return standard_->accDoDefaultAction(child);
  }
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

 private:
  ~AccessibleControl() { standard_->Release(); }
  // True once every shared_ptr to the control's liveness token has been released.
  bool gone() const { return alive_.expired(); }

  // A text of the control itself from its facts where they have one; the standard object's
  // answer otherwise, and for its parts.
  HRESULT text(VARIANT child, BSTR* out, std::wstring AccessibleFacts::*field,
               HRESULT (STDMETHODCALLTYPE IAccessible::*standard)(VARIANT, BSTR*)) {
    if (gone()) return CO_E_OBJNOTCONNECTED;
    if (!out) return E_POINTER;
    if (isSelf(child)) {
      // An empty text in the facts means the control has no answer of its own for this field.
      const std::wstring value = facts_().*field;
      if (!value.empty()) {
        *out = toBstr(value);
        return *out ? S_OK : E_OUTOFMEMORY;
      }
    }
    return (standard_->*standard)(child, out);
  }

  std::atomic<ULONG> refs_{1};
  IAccessible* standard_;
  std::weak_ptr<const void> alive_;
  std::function<AccessibleFacts()> facts_;
};

}  // namespace

LRESULT answerGetObject(HWND hwnd, WPARAM wp, LPARAM lp, std::weak_ptr<const void> alive,
                        std::function<AccessibleFacts()> facts) {
  // Only the client object is replaced. Returning 0 for any other object id leaves the answer to
  // the system.
  if (static_cast<LONG>(lp) != OBJID_CLIENT) return 0;
  IAccessible* standard = nullptr;
  if (FAILED(::CreateStdAccessibleObject(hwnd, OBJID_CLIENT, IID_IAccessible,
                                         reinterpret_cast<void**>(&standard))) ||
      !standard)
    return 0;
  auto* object = new AccessibleControl(standard, std::move(alive), std::move(facts));
  const LRESULT answer = ::LresultFromObject(IID_IAccessible, wp, static_cast<IAccessible*>(object));
  object->Release();  // the answer holds its own reference
  // A negative result from LresultFromObject is an error code. Returning 0 instead leaves the
  // system to supply its standard object.
  return answer < 0 ? 0 : answer;
}

}  // namespace quorvel::ui
