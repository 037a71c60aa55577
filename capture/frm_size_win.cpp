#include "capture/frm_size_win.h"

#include <string>

#include "support/settings_win.h"
#include "ui/translate_component_win.h"

namespace quorvel {

namespace {
// Layout in design pixels at 96 dpi: control, kind, left, top, width x height. Each group holds
// the same five controls; the groups stand 58 apart.
//   GrpArea        group box "현재크기"          8,   6   300 x 52
//     LblWidth       label "넓이 :"             12,  24    44 x 15
//     EditWidth      spin edit 64 ... 9999      58,  20    64 x 22
//     LblHeight      label "높이 :"            130,  24    44 x 15
//     EditHeight     spin edit 64 ... 9999     176,  20    64 x 22
//     BtnApply       button "적용"             248,  19    44 x 24
//   GrpConfig_1    group box "사용자 정의 #1"    8,  64   300 x 52   (controls _1 as above)
//   GrpConfig_2    group box "사용자 정의 #2"    8, 122   300 x 52
//   GrpConfig_3    group box "사용자 정의 #3"    8, 180   300 x 52
constexpr int kGroupStep = 58;
constexpr int kClientWidth = 316, kClientHeight = 240;

ui::FormStyle sizeStyle() {
  ui::FormStyle s;
  s.className = L"TFrmSize";
  s.style = WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_CLIPCHILDREN;
  s.exStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT | WS_EX_TOPMOST;
  s.background = ui::clBtnFace;
  s.clientWidth = kClientWidth;
  s.clientHeight = kClientHeight;
  return s;
}

std::string suffixed(const char* name, int n) {
  return n == 0 ? std::string(name) : std::string(name) + "_" + std::to_string(n);
}

}  // namespace

TFrmSize::TFrmSize(ui::Component* owner) : ui::Form(owner, "FrmSize", sizeStyle()) {
  using ui::DesignRect;
  caption_ = u"영역크기 설정";
  // n = 0 is the current size, 1 ... 3 the presets.
  for (int n = 0; n < 4; ++n) {
    static const char16_t* const kTitles[4] = {u"현재크기", u"사용자 정의 #1", u"사용자 정의 #2",
                                               u"사용자 정의 #3"};
    const std::u16string title = kTitles[n];
    auto& group = add<ui::GroupBox>(n == 0 ? std::string("GrpArea") : suffixed("GrpConfig", n),
                                    DesignRect{8, 6 + n * kGroupStep, 300, 52}, title);
    group.background = ui::clBtnFace;
    auto& lblWidth = group.add<ui::Label>(suffixed("LblWidth", n), DesignRect{12, 24, 44, 15}, u"넓이 :");
    auto& width = group.add<ui::SpinEdit>(suffixed("EditWidth", n), DesignRect{58, 20, 64, 22}, 64, 9999, 64);
    auto& lblHeight = group.add<ui::Label>(suffixed("LblHeight", n), DesignRect{130, 24, 44, 15}, u"높이 :");
    auto& height =
        group.add<ui::SpinEdit>(suffixed("EditHeight", n), DesignRect{176, 20, 64, 22}, 64, 9999, 64);
    auto& apply = group.add<ui::Button>(suffixed("BtnApply", n), DesignRect{248, 19, 44, 24}, u"적용");
    lblWidth.setBackground(group.background);
    lblHeight.setBackground(group.background);
    if (n == 0) {
      GrpArea = &group;
      EditWidth = &width;
      EditHeight = &height;
      BtnApply = &apply;
      apply.onClick = [this] { BtnApplyClick(); };
    } else {
      GrpConfig[n - 1] = &group;
      EditWidthN[n - 1] = &width;
      EditHeightN[n - 1] = &height;
      BtnApplyN[n - 1] = &apply;
      apply.onClick = [this, n] { BtnApplyPresetClick(n); };
    }
  }
}

void TFrmSize::FormCreate(HWND owner) {
  createHandle(owner);
  TranslateComponent(*this, L"");
  LoadPresets();
}

void TFrmSize::LoadPresets() {
  const Settings stored;
  for (int i = 0; i < 3; ++i) EditWidthN[i]->setValue(stored.read(settings::presetWidth[i]));
  for (int i = 0; i < 3; ++i) EditHeightN[i]->setValue(stored.read(settings::presetHeight[i]));
}

void TFrmSize::SavePresets() {
  Settings stored;
  for (int i = 0; i < 3; ++i) stored.write(settings::presetWidth[i], EditWidthN[i]->value());
  for (int i = 0; i < 3; ++i) stored.write(settings::presetHeight[i], EditHeightN[i]->value());
}

void TFrmSize::Show() {
  if (!shownOnce_) centerOnScreen();
  shownOnce_ = true;
  show();
  ::SetForegroundWindow(handle());
}

void TFrmSize::BtnApplyClick() {
  if (SetFrameSize) SetFrameSize(EditWidth->value(), EditHeight->value(), 0);
  SavePresets();
}

void TFrmSize::BtnApplyPresetClick(int n) {
  if (SetFrameSize) SetFrameSize(EditWidthN[n - 1]->value(), EditHeightN[n - 1]->value(), n);
  SavePresets();
}

bool TFrmSize::onCloseQuery() {
  hide();
  return false;
}

}  // namespace quorvel
