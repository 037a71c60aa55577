/*
 * Wraps the system's accessible object for a button window so that only the role and, for a
 * choice, the checked state come from this code. Every other IAccessible and IDispatch call goes
 * straight to the wrapped object. answerButtonObject creates the wrapper for each WM_GETOBJECT
 * request for the client object, hands it to the system and drops its own reference, leaving the
 * wrapper's lifetime to the reference count.
 */
#include "markup/button_accessible_win.h"

#include <oleacc.h>

#include <atomic>

namespace quorvel {

namespace {

// Only requests about the button itself are changed; a request naming a child goes through as it
// is.
bool isSelf(const VARIANT& child) {
  return child.vt == VT_I4 && child.lVal == CHILDID_SELF;
}

// Delegates to the system's object, but for the role and the checked state.
class ButtonAccessible final : public IAccessible {
 public:
  // Takes over one reference to `inner`, released in the destructor; `button` is not owned.
  ButtonAccessible(HWND button, IAccessible* inner, bool choice)
      : button_(button), inner_(inner), choice_(choice) {}
  // Copying would share `inner` and the count, releasing `inner` twice.
  ButtonAccessible(const ButtonAccessible&) = delete;
  ButtonAccessible& operator=(const ButtonAccessible&) = delete;

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    // All three interfaces are the same object, so one pointer answers each.
    if (iid == __uuidof(IUnknown) || iid == __uuidof(IDispatch) || iid == __uuidof(IAccessible)) {
      *out = static_cast<IAccessible*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // Atomic so that AddRef and Release from different threads lose no counts.
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --refs_;
    // The count starts at 1 for the creator, so the object is freed on the last Release only.
    if (left == 0) delete this;
    return left;
  }

  // IDispatch
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override { return inner_->GetTypeInfoCount(count); }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override {
    return inner_->GetTypeInfo(index, lcid, info);
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid,
                                          DISPID* ids) override {
    return inner_->GetIDsOfNames(iid, names, count, lcid, ids);
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params,
                                   VARIANT* result, EXCEPINFO* error, UINT* argError) override {
    return inner_->Invoke(id, iid, lcid, flags, params, result, error, argError);
  }

  // IAccessible
  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
    return inner_->get_accParent(parent);
  }
  HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override {
    return inner_->get_accChildCount(count);
  }
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** out) override {
    return inner_->get_accChild(child, out);
  }
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
    return inner_->get_accName(child, name);
  }
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
    return inner_->get_accValue(child, value);
  }
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* text) override {
    return inner_->get_accDescription(child, text);
  }
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
    // A null `role` is checked only for the button itself; child requests leave that to the
    // wrapped object.
    if (!isSelf(child)) return inner_->get_accRole(child, role);
    if (!role) return E_POINTER;
    ::VariantInit(role);
    role->vt = VT_I4;
    role->lVal = choice_ ? ROLE_SYSTEM_RADIOBUTTON : ROLE_SYSTEM_PUSHBUTTON;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
    // The wrapped object's state (focus, unavailable and so on) is kept; CHECKED is only added,
    // and only when that call succeeded, the state is a plain number, the button is a choice and
    // its window still exists with non-zero GWLP_USERDATA. The flag is read on each call, so no
    // update is needed when the choice changes.
    const HRESULT hr = inner_->get_accState(child, state);
    if (SUCCEEDED(hr) && isSelf(child) && state && state->vt == VT_I4 && choice_ && ::IsWindow(button_) &&
        ::GetWindowLongPtrW(button_, GWLP_USERDATA) != 0)
      state->lVal |= STATE_SYSTEM_CHECKED;
    return hr;
  }
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override {
    return inner_->get_accHelp(child, help);
  }
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, long* topic) override {
    return inner_->get_accHelpTopic(file, child, topic);
  }
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* keys) override {
    return inner_->get_accKeyboardShortcut(child, keys);
  }
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override { return inner_->get_accFocus(focus); }
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override {
    return inner_->get_accSelection(selection);
  }
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
    return inner_->get_accDefaultAction(child, action);
  }
  HRESULT STDMETHODCALLTYPE accSelect(long how, VARIANT child) override {
    return inner_->accSelect(how, child);
  }
  HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height,
                                        VARIANT child) override {
    return inner_->accLocation(left, top, width, height, child);
  }
  HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override {
    return inner_->accNavigate(direction, start, end);
  }
  HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* child) override {
    return inner_->accHitTest(x, y, child);
  }
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
    // The button's click, as its own object does on Windows.
    if (isSelf(child) && ::IsWindow(button_) && ::IsWindowEnabled(button_)) {
      ::PostMessageW(button_, BM_CLICK, 0, 0);
      // The click is posted, so it runs later on the button's own message loop rather than inside
      // the screen reader's call, and success is reported without waiting for it.
      return S_OK;
    }
    // A disabled or destroyed button, or a child, gets the wrapped object's default action.
    return inner_->accDoDefaultAction(child);
  }
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override {
    return inner_->put_accName(child, name);
  }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override {
    return inner_->put_accValue(child, value);
  }

 private:
  // Private, so the object can only be destroyed through Release.
  ~ButtonAccessible() { inner_->Release(); }

  HWND button_;
  IAccessible* inner_;
  bool choice_;
  std::atomic<ULONG> refs_{1};
};

}  // namespace

LRESULT answerButtonObject(HWND button, WPARAM wp, LPARAM lp, bool choice) {
  // Requests for any other object, such as the window frame, get 0.
  if (static_cast<LONG>(lp) != OBJID_CLIENT) return 0;
  IAccessible* inner = nullptr;
  // On failure no wrapper is made and 0 is returned.
  if (FAILED(::CreateStdAccessibleObject(button, OBJID_CLIENT, __uuidof(IAccessible),
                                         reinterpret_cast<void**>(&inner))) ||
      !inner)
    return 0;
  // Starts with one reference, held only until the answer is made.
  auto* object = new ButtonAccessible(button, inner, choice);
  // LresultFromObject takes its own reference, so the wrapper outlives the Release below.
  const LRESULT answer = ::LresultFromObject(__uuidof(IAccessible), wp, object);
  object->Release();
  // A negative result is a failure code; 0 is returned instead.
  return answer < 0 ? 0 : answer;
}

}  // namespace quorvel
