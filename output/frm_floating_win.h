#pragma once
#include <windows.h>

#include <functional>
#include <string>

#include "ui/bitmap_win.h"
#include "ui/pixel_form_win.h"
#include "ui/popup_menu_win.h"

namespace quorvel {

// A capture pinned on the screen: a borderless, always-on-top window with no owner and no taskbar
// button that shows the captured picture at one screen pixel per picture pixel over the very
// rectangle it was taken from. A mouse move over it with the left button held starts the system's
// move loop, so it is dragged like a caption; its menu saves the picture, marks it up, or deletes this
// window or every one.
class TFrmFloating : public ui::PixelForm {
 public:
  // What the window needs from the window that keeps the list of floating windows.
  struct Host {
    std::function<int()> jpegQuality, webpQuality;  // the qualities chosen for JPEG and WebP
    std::function<std::wstring()> saveFolder;       // where the save dialog opens
    // Deletes `form`, or every floating window when it is null (the window is freed later).
    std::function<void(TFrmFloating* form)> floatDelete;
    // The mark-up editor on the picture pinned at `where`: true when the user delivered, with the
    // new picture and its place; false (both as they were) when cancelled or not possible now.
    std::function<bool(ui::Bitmap& picture, RECT& where)> markUp;
  };
  TFrmFloating(ui::Component* owner, Host host);

  // The picture, the window's own copy.
  const ui::Bitmap& Image() const { return image_; }
  void SetImage(const ui::Bitmap& bitmap);

  ui::PopupMenu* Popup;
  ui::MenuItem* BtnSave;
  ui::MenuItem* BtnMarkup;
  ui::MenuItem* DivPop1;
  ui::MenuItem* BtnDelete;
  ui::MenuItem* BtnDeleteAll;

  // The system's window shadow around the borderless window through desktop composition; false
  // where composition is off (the window then has none).
  bool ApplyShadow();

  void ImageMouseMove();
  void BtnSaveClick();
  // Marks up the pinned picture; the window then shows the delivered picture (cropped: its part,
  // where that part was).
  void BtnMarkupClick();
  void BtnDeleteClick();
  void BtnDeleteAllClick();

 protected:
  LRESULT handleMessage(UINT msg, WPARAM wp, LPARAM lp) override;
  // The menu key or Shift+F10: the window's menu, as a right click on the picture opens it.
  void keyboardMenu(HWND target) override;

 private:
  void ImagePaint(HDC dc, const RECT& dirty);
  void ImageMouseUp(const ui::MouseEvent& e);

  Host host_;
  ui::Bitmap image_;
};

}  // namespace quorvel
