#pragma once
// Bit-block transfers that throw when the system refuses them, so a screen copy that failed
// never passes for a picture.
#include <windows.h>

#include <string_view>

namespace quorvel {

// `what` names the copy in the error: "<what>: <the system's text>".
void bitBlt(HDC target, int x, int y, int width, int height, HDC source, int sourceX, int sourceY, DWORD rop,
            std::string_view what = "The picture could not be copied");
void stretchBlt(HDC target, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
                int sourceWidth, int sourceHeight, DWORD rop,
                std::string_view what = "The picture could not be copied");

}  // namespace quorvel
