#pragma once
#include <windows.h>

#include <functional>
#include <string>

#include "capture/web_browser_win.h"
#include "ui/edit_win.h"
#include "ui/form_win.h"
#include "ui/panel_win.h"
#include "ui/speed_button_win.h"

namespace quorvel {

// The capture browser of the web-page mode: a small browser window whose whole loaded page the
// web form of TCapture renders into one picture. It has no owner window.
class TFrmIExplorer : public ui::Form {
 public:
  struct Host {
    // The user closed the window: the main window goes back to full-screen mode and stores it.
    std::function<void()> closedByUser;
    // The window is closing, however: forget it.
    std::function<void()> closed;
  };
  TFrmIExplorer(ui::Component* owner, Host host);
  ~TFrmIExplorer() override;

  // The user agent the browser announces.
  static const wchar_t* const kUserAgent;
  // The registry key of the browser control's standards mode per program, and the mode written.
  static const wchar_t* const kEmulationKey;
  static constexpr DWORD kEmulationMode = 11001;

  void Show();
  // Closed because another mode was chosen: the mode picker keeps it. The window is freed once
  // the handler running now has returned.
  void Close();

  ui::Panel* Panel1;
  ui::Panel* Panel2;
  ui::Panel* Panel3;
  ui::Panel* Panel4;
  ui::SpeedButton* BtnBack;
  ui::SpeedButton* BtnForward;
  ui::Edit* Edit1;
  TWebBrowser* WB;

  void BtnBackClick();
  void BtnForwardClick();
  bool Edit1KeyDown(UINT key);
  void WBCommandStateChange(int command, bool enable);
  void WBNewWindow(bool& cancel);
  void WBDocumentComplete();
  void WBTitleChange(const std::wstring& text);
  // The application-wide shortcut keys; true: handled.
  bool EventsShortCut(const MSG& msg);
  void FormResize();

 protected:
  LRESULT handleMessage(UINT msg, WPARAM wp, LPARAM lp) override;
  bool onCloseQuery() override;

 private:
  void closeWindow(bool byUser);

  Host host_;
  int hook_ = 0;
  bool closing_ = false;
};

}  // namespace quorvel
