#include "output/frm_floating_win.h"

#include <dwmapi.h>
#include <versionhelpers.h>

#include <cstring>
#include <utility>

#include "encoders/image_file_types.h"
#include "output/save_win.h"
#include "support/handles_win.h"
#include "ui/save_dialog_win.h"
#include "ui/translate_component_win.h"
#include "support/wide_strings_win.h"

namespace quorvel {

namespace {
// The system command that moves a window as a drag on its caption does: SC_MOVE | HTCAPTION.
constexpr WPARAM kDragMove = 0xF012;

ui::FormStyle floatingStyle() {
  ui::FormStyle s = ui::pixelFormStyle(L"TFrmFloating");
  s.cursor = IDC_ARROW;
  s.background = ui::clBtnFace;
  return s;
}
}  // namespace

TFrmFloating::TFrmFloating(ui::Component* owner, Host host)
    : ui::PixelForm(owner, "FrmFloating", floatingStyle()), host_(std::move(host)) {
  Popup = &add<ui::PopupMenu>("Popup");
  BtnSave = &Popup->item("BtnSave", u"이미지 저장", [this](ui::MenuItem&) { BtnSaveClick(); });
  BtnMarkup = &Popup->item("BtnMarkup", u"표시하기", [this](ui::MenuItem&) { BtnMarkupClick(); });
  DivPop1 = &Popup->item("DivPop1", u"-");
  BtnDelete = &Popup->item("BtnDelete", u"플로팅 삭제", [this](ui::MenuItem&) { BtnDeleteClick(); });
  BtnDeleteAll =
      &Popup->item("BtnDeleteAll", u"모든 플로팅 삭제", [this](ui::MenuItem&) { BtnDeleteAllClick(); });
  onPaint = [this](HDC dc, const RECT& dirty) { ImagePaint(dc, dirty); };
  // The system's move loop ends when the left button is released; started without it held, some
  // systems glue the window to the pointer until the next click. So only a drag starts it.
  onMouseMove = [this](const ui::MouseEvent& e) {
    if (e.keys & MK_LBUTTON) ImageMouseMove();
  };
  onButtonUp = [this](const ui::MouseEvent& e) { ImageMouseUp(e); };
  // No owner: a top-level window of its own, which stays when the main window hides.
  createHandle(nullptr);
  if (::IsWindowsVistaOrGreater()) ApplyShadow();
}

void TFrmFloating::SetImage(const ui::Bitmap& bitmap) {
  const ImageView from = bitmap.view();
  image_.setSize(from.width, from.height);
  if (image_.bits() && from.bgra)
    std::memcpy(image_.bits(), from.bgra, static_cast<std::size_t>(from.stride) * from.height);
  if (handle()) ::InvalidateRect(handle(), nullptr, FALSE);
}

bool TFrmFloating::ApplyShadow() {
  if (!::IsWindowsVistaOrGreater()) return false;
  const DWORD policy = DWMNCRP_ENABLED;
  if (FAILED(::DwmSetWindowAttribute(handle(), DWMWA_NCRENDERING_POLICY, &policy, sizeof policy)))
    return false;
  BOOL composition = FALSE;
  if (FAILED(::DwmIsCompositionEnabled(&composition)) || !composition) return false;
  const MARGINS margins{1, 1, 1, 1};
  return SUCCEEDED(::DwmExtendFrameIntoClientArea(handle(), &margins));
}

void TFrmFloating::ImagePaint(HDC dc, const RECT& dirty) {
  // The picture at one pixel per pixel from the top-left corner; what lies beyond it (a window
  // made larger than its picture) shows the window colour.
  RECT picture{0, 0, image_.width(), image_.height()};
  RECT part{};
  if (::IntersectRect(&part, &dirty, &picture))
    ::BitBlt(dc, part.left, part.top, part.right - part.left, part.bottom - part.top, image_.dc(), part.left,
             part.top, SRCCOPY);
  const int saved = ::SaveDC(dc);
  ::ExcludeClipRect(dc, picture.left, picture.top, picture.right, picture.bottom);
  ::FillRect(dc, &dirty, ::GetSysColorBrush(COLOR_BTNFACE));
  ::RestoreDC(dc, saved);
}

void TFrmFloating::ImageMouseMove() {
  // The system's move loop drags the window from here, as if the picture were its caption.
  ::ReleaseCapture();
  ::SendMessageW(handle(), WM_SYSCOMMAND, kDragMove, 0);
}

void TFrmFloating::ImageMouseUp(const ui::MouseEvent& e) {
  if (e.button != 1) return;
  POINT screen = e.client;
  ::ClientToScreen(handle(), &screen);
  TranslateComponent(*Popup, L"");  // in the language chosen now
  Popup->popup(handle(), screen);
}

void TFrmFloating::keyboardMenu(HWND target) {
  ui::MouseEvent e;
  e.button = 1;
  e.client = keyboardMenuPoint(target);
  ::ScreenToClient(handle(), &e.client);
  ImageMouseUp(e);
}

void TFrmFloating::BtnSaveClick() {
  ui::SaveDialog dialog;
  dialog.defaultExtension = L"png";
  if (host_.saveFolder) dialog.defaultFolder = host_.saveFolder();
  for (const ImageFileTypeEntry& t : saveFileTypes())
    dialog.fileTypes.push_back({toWide(std::u16string(t.name)), toWide(std::u16string(t.mask))});
  dialog.options = FOS_OVERWRITEPROMPT | FOS_PATHMUSTEXIST;
  if (!dialog.execute(handle())) return;
  // The chosen type decides the format, whatever extension the name was given. A failing writer
  // goes on to the program's error box and leaves the window as it is.
  const std::wstring& name = dialog.fileName();
  const ImageFileType type = fileTypeAt(dialog.fileTypeIndex());
  const auto quality = type == ImageFileType::JPG ? host_.jpegQuality : host_.webpQuality;
  BitmapToImageFile(image_, name, type, quality ? quality() : 90);
}

void TFrmFloating::BtnMarkupClick() {
  if (!host_.markUp) return;
  RECT where = bounds();
  if (!host_.markUp(image_, where)) return;
  setBounds(where.left, where.top, where.right - where.left, where.bottom - where.top);
  ::InvalidateRect(handle(), nullptr, FALSE);
}

void TFrmFloating::BtnDeleteClick() {
  if (host_.floatDelete) host_.floatDelete(this);
}

void TFrmFloating::BtnDeleteAllClick() {
  if (host_.floatDelete) host_.floatDelete(nullptr);
}

LRESULT TFrmFloating::handleMessage(UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_DWMCOMPOSITIONCHANGED || msg == WM_DWMNCRENDERINGCHANGED) {
    if (ApplyShadow()) return 0;
  }
  return ui::PixelForm::handleMessage(msg, wp, lp);
}

}  // namespace quorvel
