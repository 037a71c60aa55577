#pragma once
#include <windows.h>

#include <string>

#include "app/capture_rules.h"
#include "app/file_naming.h"

namespace quorvel {

// What one capture is: the main window's choices at the moment of the trigger, or a script's
// options over them. The capture and the recording read these, never the controls, so that a
// choice changed while a capture waits (a delay, a dialog) does not reach into it.
struct CaptureRequest {
  CaptureMode mode = cmFullScreen;
  Destination destination = dsPNG;
  int jpegQuality = 90;
  int webpQuality = 90;
  bool soundBeforeCapture = false;  // a sound as the picture is taken
  bool soundAfterCapture = false;   // a sound once it is delivered
  bool pointer = false;             // the mouse pointer drawn into the picture and the recording
  NamingScheme naming = NamingScheme::Sequential1;
  std::wstring saveFolder;
  bool markup = false;   // the picture goes through the mark-up editor before its destination
  int ocrLanguage = -1;  // the index in the engine's language list; outside it: none chosen
  // Recording: the sound of the system, ffmpeg's log beside the file, the limit (0: none).
  bool audio = false;
  bool log = false;
  int recordLimitMinutes = 0;
  std::wstring out;        // the file to write; empty: a new name in the save folder
  HWND replyTo = nullptr;  // a script's window waiting for the outcome, which no box shows then
};

}  // namespace quorvel
