/*
 * Shows a translucent, click-through, topmost bar across the full screen width. Its top and height
 * come from progressBarPlace, which is given the taskbar's rectangle. setProgress stores the
 * position and repaints at once. paint draws the background, the filled share and the centred
 * label into a memory bitmap, then copies it to the window in one blit. The constructor creates
 * the form and font, and the object owns both.
 */
#include "upload/progress_form_win.h"

#include "net/upload_request.h"

namespace quorvel {

namespace {
ui::FormStyle barStyle() {
  ui::FormStyle s = ui::pixelFormStyle(L"TProgressForm");
  s.exStyle = WS_EX_TOOLWINDOW | WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_TOPMOST;
  s.cursor = IDC_ARROW;
  return s;
}
}  // namespace

TProgressForm::TProgressForm(const std::wstring& text) : FLabel(text) {
  FForm = std::make_unique<ui::PixelForm>(nullptr, "ProgressForm", barStyle());
  FForm->createHandle(::GetDesktopWindow());
  ::SetLayeredWindowAttributes(FForm->handle(), 0, 140, LWA_ALPHA);
  const int width = ::GetSystemMetrics(SM_CXSCREEN), height = ::GetSystemMetrics(SM_CYSCREEN);
  RECT bar{};
  HWND taskbar = ::FindWindowW(L"Shell_TrayWnd", nullptr);
  // Without a taskbar window, bar stays all zeros and progressBarPlace is told that none was
  // found.
  if (taskbar) ::GetWindowRect(taskbar, &bar);
  const BarPlace place =
      progressBarPlace(width, height, taskbar != nullptr, bar.top, bar.right, bar.bottom - bar.top);
  FForm->setBounds(0, place.top, width, place.bottom - place.top);
  LOGFONTW lf{};
  lf.lfHeight = -12;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfQuality = CLEARTYPE_QUALITY;
  wcscpy(lf.lfFaceName, L"Segoe UI");
  FFont.reset(::CreateFontIndirectW(&lf));
  FForm->onPaint = [this](HDC dc, const RECT&) { paint(dc); };
  FForm->showNoActivate();
  ::UpdateWindow(FForm->handle());
}

TProgressForm::~TProgressForm() = default;

void TProgressForm::setProgress(std::size_t position, std::size_t maximum) {
  FPosition = position;
  FMaximum = maximum;
  ::InvalidateRect(FForm->handle(), nullptr, FALSE);
  ::UpdateWindow(FForm->handle());
}

void TProgressForm::paint(HDC dc) {
  RECT all;
  ::GetClientRect(FForm->handle(), &all);
  // Painted off screen and copied in one go: the bar repaints with every kilobyte sent.
  UniqueMemDc mem(::CreateCompatibleDC(dc));
  UniqueBitmap picture(::CreateCompatibleBitmap(dc, all.right, all.bottom));
  if (!mem || !picture) return;
  SelectObjectScope keepPicture(mem.get(), picture.get());
  UniqueBrush back(::CreateSolidBrush(RGB(64, 0, 0))), fore(::CreateSolidBrush(RGB(255, 0, 0)));
  ::FillRect(mem.get(), &all, back.get());
  // A zero maximum shows only the dark background and never divides by zero.
  if (FMaximum > 0) {
    RECT done = all;
    // Widened to 64 bits before multiplying so the product cannot overflow, and the position is
    // capped at the maximum; with width 1920, position 300 of 1200 ends the red part at 480.
    done.right = static_cast<LONG>(static_cast<unsigned long long>(all.right) *
                                   std::min(FPosition, FMaximum) / FMaximum);
    ::FillRect(mem.get(), &done, fore.get());
  }
  SelectObjectScope keepFont(mem.get(), FFont.get());
  ::SetBkMode(mem.get(), TRANSPARENT);
  ::SetTextColor(mem.get(), RGB(255, 255, 255));
  RECT text{0, 8, all.right, all.bottom};
  ::DrawTextW(mem.get(), FLabel.c_str(), static_cast<int>(FLabel.size()), &text,
              DT_CENTER | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
  ::BitBlt(dc, 0, 0, all.right, all.bottom, mem.get(), 0, 0, SRCCOPY);
}

}  // namespace quorvel
