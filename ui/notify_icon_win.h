#pragma once
#include <windows.h>

#include <functional>
#include <string>

#include "support/handles_win.h"
#include "ui/component.h"

namespace quorvel::ui {

class PopupMenu;

// The notification-area icon. It keeps a hidden top-level window of its own, so that it hears
// the "TaskbarCreated" broadcast and adds itself again after the taskbar was re-created, and
// hears a dpi change, after which it loads its image again at the new small-icon size.
class NotifyIcon : public Component {
 public:
  // `iconId`: the icon resource in `module`, loaded at the small-icon size of the current dpi.
  NotifyIcon(Component* owner, std::string name, HINSTANCE module, int iconId);
  ~NotifyIcon() override;

  void setHint(const std::wstring& hint);
  const std::wstring& hint() const { return hint_; }
  void setVisible(bool visible);
  bool visible() const { return visible_; }
  HWND handle() const { return hwnd_; }
  HICON icon() const { return static_cast<HICON>(icon_.get()); }
  int dpi() const { return dpi_; }

  PopupMenu* menu = nullptr;
  // A left click, or Enter or Space on the icon.
  std::function<void()> onClick;

 private:
  static LRESULT CALLBACK wndProc(HWND, UINT, WPARAM, LPARAM) noexcept;
  static LRESULT handleMessage(HWND, UINT, WPARAM, LPARAM);
  bool notify(DWORD message);
  // Adds the icon and asks for the current protocol, in which the keyboard reaches it.
  void add();
  // A notification from the shell: the event and the point it names, in either protocol.
  void notified(WPARAM wp, LPARAM lp);
  void loadIcon(int dpi);

  HWND hwnd_ = nullptr;
  HINSTANCE module_;
  int iconId_;
  int dpi_ = 0;
  UniqueIcon icon_;
  std::wstring hint_;
  bool visible_ = false;
  // The shell took NOTIFYICON_VERSION_4: the event is in the low word, the point in wParam.
  bool version4_ = false;
  UINT taskbarCreated_ = 0;
};

}  // namespace quorvel::ui
