#pragma once
// The system's web browser control, embedded in a child window of ours.
#include <windows.h>
#include <oaidl.h>
#include <ocidl.h>
#include <oleidl.h>
#include <wrl/client.h>

#include <string>

#include "capture/browser_events_win.h"
#include "ui/control_win.h"

namespace quorvel {

class BrowserSite;

class TWebBrowser : public ui::Control {
 public:
  // `events` reach the handlers from the window's message loop.
  TWebBrowser(ui::Component* owner, std::string name, BrowserEvents::Handlers events);
  ~TWebBrowser() override;

  // The user agent announced to the control through its ambient property; empty: the control's own.
  const std::wstring& UserAgent() const { return FUserAgent; }
  void SetUserAgent(const std::wstring& agent);

  // Navigation; a control that refuses leaves it at that (it shows its own error page).
  void Navigate(const std::wstring& url);
  void GoBack();
  void GoForward();
  std::wstring LocationURL() const;
  // The document loaded now; null when there is none (or no control at all).
  Microsoft::WRL::ComPtr<IDispatch> Document() const;

  // Client alignment: the control fills the bounds its form gives it (physical pixels in the
  // form's client area). Without it, the control keeps the size set last, which may reach
  // beyond its window.
  void setClientBounds(const RECT& bounds);
  bool alignClient() const { return alignClient_; }
  void setAlignClient(bool align);
  void setSize(int width, int height);
  int width() const;
  int height() const;

  // A keyboard message for the control's own accelerators (its shortcut keys, Tab inside the
  // page); true: the control took it.
  bool translateAccelerator(MSG& msg);

  void layout() override;

 protected:
  void create() override;
  bool filterMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

 private:
  void embed();
  void resized();
  Microsoft::WRL::ComPtr<IDispatch> automation() const;

  std::wstring FUserAgent;
  BrowserEvents::Handlers handlers_;
  BrowserSite* site_ = nullptr;      // ours: one reference
  BrowserEvents* events_ = nullptr;  // ours: one reference
  Microsoft::WRL::ComPtr<IOleObject> object_;
  Microsoft::WRL::ComPtr<IConnectionPoint> connection_;
  DWORD cookie_ = 0;
  RECT clientBounds_{};
  bool alignClient_ = true;
};

}  // namespace quorvel
