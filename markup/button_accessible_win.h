#pragma once
#include <windows.h>

namespace quorvel {

// What a button window of ours tells screen readers (through WM_GETOBJECT): the system's own
// object for the window (its name from the window's text, its place, focus and default action)
// with the role the button plays, and for a choice whether it is the chosen one (the window's
// GWLP_USERDATA, non-zero: chosen, read when asked). `choice`: one of a group, a radio button;
// otherwise a push button. Returns the answer for WM_GETOBJECT, 0 for objects other than the
// client.
LRESULT answerButtonObject(HWND button, WPARAM wp, LPARAM lp, bool choice);

}  // namespace quorvel
