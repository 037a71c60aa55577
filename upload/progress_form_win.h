#pragma once
#include <cstddef>
#include <memory>
#include <string>

#include "support/gdi_owners_win.h"
#include "ui/pixel_form_win.h"

namespace quorvel {

// A thin translucent bar along the bottom of the primary screen (above a bottom taskbar) that
// shows how far a long operation has come, with a message; clicks fall through it.
class TProgressForm {
 public:
  explicit TProgressForm(const std::wstring& text);
  ~TProgressForm();
  TProgressForm(const TProgressForm&) = delete;
  TProgressForm& operator=(const TProgressForm&) = delete;

  // The gauge: `position` of `maximum`.
  void setProgress(std::size_t position, std::size_t maximum);
  HWND handle() const { return FForm ? FForm->handle() : nullptr; }

 private:
  void paint(HDC dc);

  std::unique_ptr<ui::PixelForm> FForm;
  std::wstring FLabel;
  UniqueFont FFont;
  std::size_t FPosition = 0, FMaximum = 0;
};

}  // namespace quorvel
