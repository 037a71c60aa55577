#pragma once
#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "record/process_runner_win.h"
#include "ui/pixel_form_win.h"
#include "ui/timer_win.h"

namespace quorvel {

// A function evaluated anew each time: the rectangle to record, in screen pixels.
using TFuncOfRect = std::function<RECT()>;
// Copies a screen rectangle to (0, 0) of a canvas, with the pointer when the grabber draws it.
using TPaintRect = std::function<void(HDC canvas, const RECT& r)>;

// Records the screen into an MP4 file by running ffmpeg.exe. A whole monitor is grabbed by the
// encoder itself; a rectangle is painted every 30 ms into the hidden window "Virtual_Screen",
// which the encoder records by its title. One recorder serves one recording.
class TRecorder {
 public:
  TRecorder();
  ~TRecorder();
  TRecorder(const TRecorder&) = delete;
  TRecorder& operator=(const TRecorder&) = delete;

  // Records the rectangle that `rect` gives, painted by `capture`.
  void Start(TPaintRect capture, TFuncOfRect rect);
  // Records the monitor nearest to the mouse pointer.
  void Start();
  // Asks the encoder to finish the file ("q"); the end is seen later through IsRunning.
  void Stop();
  // The first sound input's moniker from the encoder's device listing; empty when none.
  std::wstring GetDriver();

  bool Audio = false;
  std::wstring FFMpeg;
  bool Mouse = true;
  bool Logging = false;
  std::wstring Output;
  int LimitMinutes = 0;    // 0: no limit
  std::wstring LogFolder;  // where "ffmpeg.log" goes
  bool IsRunning() const { return FIsRunning; }
  const std::string& RecTime() const { return FRecTime; }
  HWND VirtualScreen() const { return FVirtual ? FVirtual->handle() : nullptr; }

 private:
  void TimerTimer();
  void CMDNewLine(const std::wstring& line, bool finished);
  void CMDTerminated();
  void WriteLog(const std::wstring& text);

  std::unique_ptr<ProcessRunner> FCMD;
  TPaintRect FCapture;
  std::unique_ptr<ui::PixelForm> FVirtual;
  std::unique_ptr<ui::Timer> FTimer;
  std::wstring FDriver;
  std::string FRecTime;
  bool FIsRunning = false;
  TFuncOfRect FRect;
};

}  // namespace quorvel
