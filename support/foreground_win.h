#pragma once
#include <windows.h>

namespace quorvel {

// Makes the window the foreground window even when another program holds the foreground, as far as
// the system allows (see forceForeground).
void ForceForegroundWindow(HWND hwnd);

// Lets the program that owns `target` take the foreground: called before a request that asks it to
// come forward (see grantForeground).
void AllowForegroundFor(HWND target);

}  // namespace quorvel
