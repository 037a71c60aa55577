#include "hotkey/frm_hotkey_win.h"

#include "support/settings_win.h"
#include "hotkey/hotkey_codes.h"
#include "support/handles_win.h"
#include "support/tr_win.h"
#include "support/translate_win.h"
#include "ui/translate_component_win.h"
#include "ui/message_box_win.h"
#include "support/wide_strings_win.h"

namespace quorvel {

TFrmHotKey* FrmHotKey = nullptr;

namespace {
// Layout in design pixels at 96 dpi: control, kind, left, top, width x height.
//   GrpConfig   group box "설정"        8,  6   204 x 74
//     ChkShift  check box "Shift"      12, 20    56 x 17
//     ChkCtrl   check box "Ctrl"       72, 20    56 x 17
//     ChkAlt    check box "Alt"       132, 20    56 x 17
//     ChkHotKey owner-drawn list       12, 44   180 x 22
//   BtnYes      button "확인"          56, 88    75 x 25
//   BtnNo       button "취소"         137, 88    75 x 25
ui::FormStyle hotKeyStyle() {
  ui::FormStyle s;
  s.className = L"TFrmHotKey";
  s.style = WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_CLIPCHILDREN;
  s.exStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
  s.clientWidth = 220;
  s.clientHeight = 121;
  return s;
}

std::vector<std::u16string> keyNames() {
  std::vector<std::u16string> names;
  for (const auto& e : hotKeyEntries()) names.push_back(e.name);
  return names;
}
}  // namespace

void DisableSnippingPrintScreen() {
  RegistryKey(L"Control Panel\\Keyboard", KEY_SET_VALUE).writeDword(L"PrintScreenKeyForSnippingEnabled", 0);
}

TFrmHotKey::TFrmHotKey(ui::Component* owner, std::function<void()> onHotKey)
    : ui::Form(owner, "FrmHotKey", hotKeyStyle()), onHotKey_(std::move(onHotKey)) {
  using ui::DesignRect;
  caption_ = u"단축키 설정";
  GrpConfig = &add<ui::GroupBox>("GrpConfig", DesignRect{8, 6, 204, 74}, u"설정");
  ChkShift = &GrpConfig->add<ui::CheckBox>("ChkShift", DesignRect{12, 20, 56, 17}, u"Shift");
  ChkCtrl = &GrpConfig->add<ui::CheckBox>("ChkCtrl", DesignRect{72, 20, 56, 17}, u"Ctrl");
  ChkAlt = &GrpConfig->add<ui::CheckBox>("ChkAlt", DesignRect{132, 20, 56, 17}, u"Alt");
  ChkHotKey = &GrpConfig->add<ui::ComboBox>("ChkHotKey", DesignRect{12, 44, 180, 22}, keyNames());
  BtnYes = &add<ui::Button>("BtnYes", DesignRect{56, 88, 75, 25}, u"확인");
  BtnNo = &add<ui::Button>("BtnNo", DesignRect{137, 88, 75, 25}, u"취소");
  // No label stands before the key picker for the system to name it after.
  ChkHotKey->accessibleName = [] { return tr(L"단축키"); };
  BtnYes->onClick = [this] { BtnYesClick(); };
  // Without a key there is nothing to register: OK waits until one is picked.
  ChkHotKey->onChange = [this] { BtnYes->setEnabled(ChkHotKey->itemIndex() >= 0); };
  BtnNo->onClick = [this] { BtnNoClick(); };
  // As in every dialog box: Enter is OK, Escape is Cancel.
  setDefaultButton(BtnYes);
  setCancelButton(BtnNo);
}

TFrmHotKey::~TFrmHotKey() {
  if (handle()) ::UnregisterHotKey(handle(), HotKeyID);
  if (HotKeyID) ::GlobalDeleteAtom(HotKeyID);
  if (FrmHotKey == this) FrmHotKey = nullptr;
}

void TFrmHotKey::FormCreate(HWND owner) {
  FrmHotKey = this;
  createHandle(owner);
  TranslateComponent(*this, L"");
  centerOnScreen();
  HotKeyID = ::GlobalAddAtomW(L"QuorvelHotKey");
  if (const uint16_t code = LoadHotKey(); !RegisterHotKeyCode(code)) {
    Box(L"알수없는 프로그램이 단축키를 사용중입니다.\\n\\n단축키를 변경해주세요.", code, MB_ICONERROR);
    showModal();
  }
}

// The shortcut's name follows the text, so that the user knows which key was taken (PrintScreen
// may be held by the system's own screen snipping).
int TFrmHotKey::Box(const std::wstring& text, uint16_t code, UINT flags) {
  return ui::messageBox(tr(text) + L"\r\r" + toWide(hotKeyName(code)), tr(toWide(caption())), flags);
}

uint16_t TFrmHotKey::LoadHotKey() {
  const int code = Settings().read(settings::hotkey);
  const HotKeyParts parts = splitHotKey(static_cast<uint32_t>(code));
  ChkHotKey->setItemIndex(hotKeyEntryIndex(parts.vk));
  ChkAlt->setChecked(parts.alt);
  ChkCtrl->setChecked(parts.ctrl);
  ChkShift->setChecked(parts.shift);
  BtnYes->setEnabled(ChkHotKey->itemIndex() >= 0);
  return static_cast<uint16_t>(code & 0xFFFF);
}

uint16_t TFrmHotKey::ComposeHotKey() const {
  const int index = ChkHotKey->itemIndex();
  const uint8_t vk = index >= 0 ? hotKeyEntries()[index].vk : 0;
  return composeHotKey({vk, ChkShift->checked(), ChkCtrl->checked(), ChkAlt->checked()});
}

void TFrmHotKey::SaveHotKey() {
  storeSetting(settings::hotkey, int{ComposeHotKey()});
}

bool TFrmHotKey::RegisterHotKeyCode(uint16_t code) {
  ::UnregisterHotKey(handle(), HotKeyID);
  return ::RegisterHotKey(handle(), HotKeyID, hotKeyModifiers(code), code & 0xFF);
}

void TFrmHotKey::BtnYesClick() {
  if (const uint16_t code = ComposeHotKey(); RegisterHotKeyCode(code)) {
    SaveHotKey();
    hide();
  } else {
    Box(L"단축키가 다른 프로그램에서 사용중입니다.", code,
        MB_ICONINFORMATION | MB_TOPMOST | MB_SETFOREGROUND);
  }
}

void TFrmHotKey::BtnNoClick() {
  if (const uint16_t code = LoadHotKey(); !RegisterHotKeyCode(code))
    Box(L"단축키가 설정되지 못해 캡쳐기능이 작동하지 않습니다.", code,
        MB_ICONERROR | MB_TOPMOST | MB_SETFOREGROUND);
  hide();
}

bool TFrmHotKey::onCloseQuery() {
  // The title-bar close only hides: the registration stays as it is.
  hide();
  return false;
}

LRESULT TFrmHotKey::handleMessage(UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_HOTKEY) {
    if (static_cast<ATOM>(wp) == HotKeyID && wp == HotKeyID && onHotKey_) onHotKey_();
    return 0;
  }
  return ui::Form::handleMessage(msg, wp, lp);
}

}  // namespace quorvel
