#include "support/foreground_win.h"

namespace quorvel {

void ForceForegroundWindow(HWND hwnd) {
  if (::IsIconic(hwnd)) ::ShowWindow(hwnd, SW_RESTORE);
  HWND fore = ::GetForegroundWindow();
  if (fore == hwnd) return;
  const DWORD foreThread = ::GetWindowThreadProcessId(fore, nullptr);
  const DWORD ownThread = ::GetWindowThreadProcessId(hwnd, nullptr);
  if (!::AttachThreadInput(ownThread, foreThread, TRUE)) return;
  ::BringWindowToTop(hwnd);
  ::SetForegroundWindow(hwnd);
  ::AttachThreadInput(ownThread, foreThread, FALSE);
  if (::GetForegroundWindow() == hwnd) return;
  // The foreground lock time-out still holds: lift it for the one call, then put it back.
  DWORD timeout = 0;
  ::SystemParametersInfoW(SPI_GETFOREGROUNDLOCKTIMEOUT, 0, &timeout, 0);
  ::SystemParametersInfoW(SPI_SETFOREGROUNDLOCKTIMEOUT, 0, nullptr, SPIF_SENDCHANGE);
  ::BringWindowToTop(hwnd);
  ::SetForegroundWindow(hwnd);
  ::SystemParametersInfoW(SPI_SETFOREGROUNDLOCKTIMEOUT, 0,
                          reinterpret_cast<void*>(static_cast<UINT_PTR>(timeout)), SPIF_SENDCHANGE);
}

}  // namespace quorvel
