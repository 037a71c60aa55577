#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>

#include "ui/pixel_form_win.h"
#include "ui/timer_win.h"

namespace quorvel {

// The dash pattern, shared by every ring and every edge; a new ring starts it at 0.
extern uint8_t DashPattern;

// The window highlight: a 1-pixel ring of crawling dashes just outside the bounds of the window
// under the mouse pointer, following the pointer every 10 ms. A window of its own, cut down by its
// region to its outermost pixels, so it never covers its target and a capture of the target
// does not contain it. It has no owner window and no taskbar entry.
class TFrmLine : public ui::PixelForm {
 public:
  struct Host {
    HWND mainWindow = nullptr;        // takes the focus; the target when the pointer is on the ring
    std::function<bool()> following;  // whether the window-control mode is the chosen one
    std::function<void()> closed;     // the ring is closing: forget it
  };
  TFrmLine(ui::Component* owner, Host host);

  // Shows the ring without activation and starts following.
  void Show();
  // Stops following and frees the ring once the handler running now has returned.
  void Close();

  ui::Timer* Timer1;
  // Ticks since the last dash redraw, 0 ... 10.
  int Delay = 0;

  void Timer1Timer();
  void DrawDashes();

 private:
  void FormResize(int width, int height);
  void FormActivate();

  Host host_;
  bool closing_ = false;
};

}  // namespace quorvel
