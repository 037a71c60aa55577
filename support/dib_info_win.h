#pragma once
#include <windows.h>

namespace quorvel {

// The description of 32-bit BGRx pixels in top-down rows, as the program's bitmaps hold them,
// for CreateDIBSection, SetDIBitsToDevice and StretchDIBits.
inline BITMAPINFO topDownDibInfo(int width, int height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // negative: the first row is the top one
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

}  // namespace quorvel
