#pragma once
#include <windows.h>

#include <functional>

#include "ui/button_win.h"
#include "ui/form_win.h"
#include "ui/group_box_win.h"
#include "ui/label_win.h"
#include "ui/spin_edit_win.h"

namespace quorvel {

// The area frame's size dialog: the frame's current interior size, to be set exactly, and three
// stored custom sizes that also feed the frame's menu. Always on top, never modal; closing hides it.
class TFrmSize : public ui::Form {
 public:
  explicit TFrmSize(ui::Component* owner);

  // Creates the window (hidden), translates it and reads the stored presets.
  void FormCreate(HWND owner);
  // Shows the dialog in front, centred on the screen the first time.
  void Show();

  // The frame's SetSize(width, height, size number); the frame sets it when it is made.
  std::function<void(int width, int height, int sizeNo)> SetFrameSize;

  void BtnApplyClick();
  void BtnApplyPresetClick(int n);  // n = 1, 2, 3
  // Writes the six preset fields: the widths first, then the heights.
  void SavePresets();

  ui::GroupBox* GrpArea;
  ui::GroupBox* GrpConfig[3];
  ui::SpinEdit* EditWidth;
  ui::SpinEdit* EditHeight;
  ui::SpinEdit* EditWidthN[3];   // EditWidth_1 ... EditWidth_3
  ui::SpinEdit* EditHeightN[3];  // EditHeight_1 ... EditHeight_3
  ui::Button* BtnApply;
  ui::Button* BtnApplyN[3];  // BtnApply_1 ... BtnApply_3

 protected:
  bool onCloseQuery() override;

 private:
  void LoadPresets();
  bool shownOnce_ = false;
};

}  // namespace quorvel
