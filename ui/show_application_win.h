#pragma once

namespace quorvel {

// Hides the program into the notification area: no window, no taskbar button.
void HideApplication();
// Brings the main window back and to the foreground. Ignored once it is gone.
void ShowApplication();

}  // namespace quorvel
