/*
 * Thin wrappers over BitBlt and StretchBlt: each call passes its arguments through unchanged and
 * turns a FALSE result into an exception through throwLastError, carrying the caller's `what`
 * text.
 */
#include "support/blit_win.h"

#include "support/system_error_win.h"

namespace quorvel {

void bitBlt(HDC target, int x, int y, int width, int height, HDC source, int sourceX, int sourceY, DWORD rop,
            std::string_view what) {
  if (!::BitBlt(target, x, y, width, height, source, sourceX, sourceY, rop)) throwLastError(what);
}

void stretchBlt(HDC target, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
                int sourceWidth, int sourceHeight, DWORD rop, std::string_view what) {
  if (!::StretchBlt(target, x, y, width, height, source, sourceX, sourceY, sourceWidth, sourceHeight, rop))
    throwLastError(what);
}

}  // namespace quorvel
