#pragma once
#include <windows.h>

#include <functional>
#include <string>

#include "capture/area_frame.h"
#include "capture/frm_size_win.h"
#include "ui/image_win.h"
#include "ui/label_win.h"
#include "ui/panel_win.h"
#include "ui/pixel_form_win.h"
#include "ui/popup_menu_win.h"
#include "ui/timer_win.h"

namespace quorvel {

// The area frame: a header band over a pulsing red ring around a hollow interior that marks the
// screen area of the area capture and of area recordings. The interior is cut out of the window,
// so the screen shows through, clicks reach the windows below, and a capture of it never holds
// the frame. One frame lives as long as the main window; closing hides it.
class TFrmArea : public ui::PixelForm {
 public:
  // What the frame needs from the main window.
  struct Host {
    std::function<bool()> isRecording;  // a recording runs: the ring does not resize
    std::function<void()> recordStop;   // closing the frame ends a running recording
    // The close glyph: the mode picker back to full screen (without its change handler), and
    // "area" = 0 stored.
    std::function<void()> chooseFullScreen;
  };
  TFrmArea(ui::Component* owner, TFrmSize& sizeDialog, Host host);

  // Creates the window (hidden) and loads the stored place, size and presets.
  void FormCreate();
  // The interior on the screen: what an area capture copies.
  RECT GetRect() const;
  // Interior size; sizeNo 1 ... 3 also renames that preset's menu item.
  void SetSize(int width, int height, int sizeNo);
  // The outer top-left corner.
  void SetMove(int left, int top);
  // Shows the frame without taking the focus and starts the pulse.
  void Show();
  // Hides the frame: stops the pulse and a running recording, and stores the geometry.
  void Close();
  // The header's height now (25 design pixels at the frame's dpi).
  int HeaderHeight() const;

  // The recording label: its text, in bold yellow while recording and in maroon otherwise.
  void SetRecordLabel(const std::u16string& text, bool recording);

  ui::Panel* PnlHead;
  ui::Panel* PnlSize;
  ui::Label* LblSize;
  ui::Panel* PnlRec;
  ui::Label* LvlRecTime;
  ui::Panel* PnlClose;
  ui::Image* BtnClose;
  ui::PopupMenu* PopSize;
  ui::MenuItem* PopSizeN[3];  // PopSize_1 ... PopSize_3
  ui::MenuItem* PopConfig;
  ui::MenuItem* PopClose;
  ui::Timer* TmrColor;

  COLORREF AreaColor = RGB(255, 0, 0);
  int AreaColor_Percent = 0;
  bool AreaColor_Inc = true;

  void TmrColorTimer();
  void SaveGeometry();

 protected:
  LRESULT handleMessage(UINT msg, WPARAM wp, LPARAM lp) override;
  // The menu key or Shift+F10: the size menu, below the header's left edge, as a right click on
  // the header opens it.
  void keyboardMenu(HWND target) override;

 private:
  void LoadGeometry();
  void LoadCloseGlyph();
  void FormResize();
  void LayoutHeader();
  void PaintRing(HDC dc);
  std::optional<LRESULT> HitTest(POINT screen);
  bool KeyDown(UINT key);
  void HeaderMouseDown(int button);
  void HeaderMouseUp(int button, POINT screen);
  void BtnCloseClick();
  bool recording() const { return host_.isRecording && host_.isRecording(); }

  TFrmSize& size_;
  Host host_;
  COLORREF brush_ = RGB(255, 0, 0);
  bool created_ = false;
};

}  // namespace quorvel
