#pragma once
#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "record/ffmpeg_command.h"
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
// which the encoder records by its title and which lies outside every monitor. One recorder
// serves one recording. Nothing here waits for a child process on the user-interface thread,
// except Finish, which is meant for the end of the session.
class TRecorder {
 public:
  TRecorder();
  ~TRecorder();
  TRecorder(const TRecorder&) = delete;
  TRecorder& operator=(const TRecorder&) = delete;

  // Records the rectangle that `rect` gives, painted by `capture`.
  void Start(TPaintRect capture, TFuncOfRect rect);
  // Records the monitor nearest to the mouse pointer. With sound, the encoder starts once the
  // device listing has ended; the recording counts as running from now on.
  void Start();
  // Asks the encoder to finish the file ("q"); the end is seen later through IsRunning. Before
  // the encoder has started (the device listing still runs), the recording simply ends.
  void Stop();
  // Stops as Stop does, then waits up to `milliseconds` for the encoder to finish the file. The
  // recording counts as ended afterwards; false when the encoder was still running then.
  bool Finish(DWORD milliseconds);
  // Lists the capture devices in the background; `done` receives the first sound input's moniker
  // (empty when none) on the user-interface thread, once the listing has ended.
  void GetDriver(std::function<void(const std::wstring& driver)> done);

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
  // Once the encoder has ended by itself with a failure (not asked to stop, not a start failure,
  // which the runner reports itself): its last error line and the file it left; else empty.
  const std::wstring& Failure() const { return FFailure; }

 private:
  void StartEncoder(const RecordingRequest& request);
  void PlaceVirtual(int width, int height);
  void TimerTimer();
  void CMDNewLine(const std::wstring& line, bool finished);
  void CMDTerminated(DWORD exitCode);
  void WriteLog(const std::wstring& text);

  std::unique_ptr<ProcessRunner> FCMD;
  std::unique_ptr<ProcessRunner> FList;  // the device listing
  TPaintRect FCapture;
  std::unique_ptr<ui::PixelForm> FVirtual;
  std::unique_ptr<ui::Timer> FTimer;
  std::wstring FDriver;
  std::string FRecTime;
  bool FIsRunning = false;
  bool FStopAsked = false;
  bool FStartFailed = false;
  std::wstring FLastError;  // the encoder's last line that may say what went wrong
  std::wstring FFailure;
  TFuncOfRect FRect;
};

}  // namespace quorvel
