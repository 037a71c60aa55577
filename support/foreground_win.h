#pragma once
#include <windows.h>

namespace quorvel {

// Makes the window the foreground window even when another program holds the foreground.
void ForceForegroundWindow(HWND hwnd);

}  // namespace quorvel
