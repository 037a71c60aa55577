#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "ui/control_win.h"

namespace quorvel::ui {

// A picture with transparency on a plain background: premultiplied 32-bit BGRA pixels drawn at
// their own size in the top-left corner. Clickable, with the hand cursor, when made with `clickable`.
class Image : public Control {
 public:
  Image(Component* owner, std::string name, DesignRect rect, Color background, bool clickable = false);

  // Replaces the picture: width x height pixels, 4 bytes each, premultiplied.
  void setPicture(std::vector<uint8_t> bgra, int width, int height);
  int pictureWidth() const { return width_; }
  int pictureHeight() const { return height_; }
  HCURSOR cursor() const override;

  // The left button released over the picture after a press on it.
  std::function<void()> onClick;

 protected:
  void create() override;

 private:
  static LRESULT CALLBACK wndProc(HWND, UINT, WPARAM, LPARAM) noexcept;
  void paint(HDC target) const;
  std::vector<uint8_t> bgra_;
  int width_ = 0, height_ = 0;
  Color background_;
  bool clickable_;
};

}  // namespace quorvel::ui
