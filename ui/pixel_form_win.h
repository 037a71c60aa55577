#pragma once
#include <windows.h>

#include <functional>
#include <optional>
#include <string>

#include "support/gdi_owners_win.h"
#include "ui/form_win.h"

namespace quorvel::ui {

// A mouse button event of a PixelForm: the button (0 left, 1 right, 2 middle), the point in the
// form's client coordinates (physical pixels), and the key state of the message (MK_SHIFT ...).
struct MouseEvent {
  int button = 0;
  POINT client{};
  WPARAM keys = 0;
};

// The style of a window that draws itself over the screen: borderless, always on top, no taskbar
// entry, a cross-hair cursor, no background erase. Adjust what a window needs otherwise.
FormStyle pixelFormStyle(std::wstring className);

// A top-level window placed in physical pixels anywhere on the virtual screen (negative
// coordinates included) that keeps its bounds when it moves to a monitor of another dpi; what it
// does is given by typed hooks. Controls on it are still laid out in design pixels for its dpi.
class PixelForm : public Form {
 public:
  PixelForm(Component* owner, std::string name, FormStyle style);

  // The window's rectangle on the virtual screen, in physical pixels.
  RECT bounds() const;
  void setBounds(int left, int top, int width, int height);
  int width() const;
  int height() const;

  // Shows the window without taking the activation from the window that has it.
  void showNoActivate();
  // Puts the window at the top of the always-on-top band without activating, moving or sizing it.
  void bringToTop();
  // Cuts the window down to `region` (window coordinates); the system owns the region afterwards.
  // Throws Error when the system refuses it (the region is then freed here).
  void setRegion(UniqueRegion region, bool redraw = true);
  // The window's device context, for drawing outside painting; released when the owner goes.
  WindowDc windowDc() const { return WindowDc(handle()); }

  // Painting: the device context of the paint and the part to paint, in client coordinates.
  std::function<void(HDC dc, const RECT& dirty)> onPaint;
  // Mouse buttons and moves. The mouse is captured from a button's press until the last button is released,
  // so moves and the release arrive even outside the window.
  std::function<void(const MouseEvent&)> onButtonDown, onMouseMove, onButtonUp;
  // A key pressed while the window has the focus; true: consumed.
  std::function<bool(UINT virtualKey)> onKeyDown;
  // The client area's new size.
  std::function<void(int width, int height)> onSize;
  // The non-client hit test at a screen point; nothing: the system's answer.
  std::function<std::optional<LRESULT>(POINT screen)> onHitTest;
  // Setting the cursor for a hit-test code; true: set, the system does nothing more.
  std::function<bool(UINT hitTest)> onSetCursor;
  // This application became active (true) or another one did (false).
  std::function<void(bool active)> onActivateApp;
  // This window was activated (true) or deactivated (false).
  std::function<void(bool active)> onActivate;
  // Asked to close (the system close key, close()); false keeps the window.
  std::function<bool()> onClosing;
  // The window is being destroyed.
  std::function<void()> onDestroyed;

 protected:
  LRESULT handleMessage(UINT msg, WPARAM wp, LPARAM lp) override;
  bool onCloseQuery() override { return !onClosing || onClosing(); }
  bool focusesControls() const override { return false; }
  void onDestroy() override {
    if (onDestroyed) onDestroyed();
  }
  void placeForDpi(const RECT& suggested) override;

 private:
  bool mouse(UINT msg, WPARAM wp, LPARAM lp);
};

}  // namespace quorvel::ui
