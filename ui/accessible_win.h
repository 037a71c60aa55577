#pragma once
#include <windows.h>

#include <functional>
#include <memory>
#include <string>

namespace quorvel::ui {

// What a screen reader is told of a control beyond what its window class tells by itself: a
// painted control has no name or role the system could know, a label that acts as a link reads as
// plain text, a picker without a label beside it has no name. Empty fields (role 0) keep the
// system's own answer.
struct AccessibleFacts {
  std::wstring name;
  long role = 0;   // ROLE_SYSTEM_...
  long state = 0;  // STATE_SYSTEM_... added to the system's own (a ticked box)
  std::wstring value;
  std::wstring defaultAction;
  // What the default action does (a screen reader's "click"); null: the system's own.
  std::function<void()> doDefaultAction;
};

// Answers WM_GETOBJECT for the client object of `hwnd` with an object that gives `facts` (asked
// for each time, so a translated or changed name is always current) and the system's standard
// object's answers for everything else. `alive` tells whether the control still exists: a screen
// reader may keep the object longer than the window. Other objects: 0, the system answers.
LRESULT answerGetObject(HWND hwnd, WPARAM wp, LPARAM lp, std::weak_ptr<const void> alive,
                        std::function<AccessibleFacts()> facts);

}  // namespace quorvel::ui
