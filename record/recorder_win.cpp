#include "record/recorder_win.h"

#include <utility>
#include <vector>

#include "record/ffmpeg_command.h"
#include "record/off_screen.h"
#include "support/file_write_win.h"
#include "support/gdi_owners_win.h"
#include "support/handles_win.h"
#include "support/strings.h"
#include "ui/message_box_win.h"
#include "support/wide_strings_win.h"

namespace quorvel {

namespace {

ui::FormStyle virtualScreenStyle() {
  ui::FormStyle s = ui::pixelFormStyle(L"TVirtualScreen");
  s.exStyle = WS_EX_LAYERED | WS_EX_TOOLWINDOW;  // not topmost, no taskbar entry
  s.background = RGB(0, 0, 0);
  s.eraseBackground = true;
  s.cursor = IDC_ARROW;
  return s;
}

RECT cursorMonitor() {
  POINT pt{};
  ::GetCursorPos(&pt);
  auto mi = sizedStruct<MONITORINFO>();
  ::GetMonitorInfoW(::MonitorFromPoint(pt, MONITOR_DEFAULTTONEAREST), &mi);
  return mi.rcMonitor;
}

BOOL CALLBACK addMonitor(HMONITOR, HDC, LPRECT r, LPARAM list) {
  reinterpret_cast<std::vector<ScreenRect>*>(list)->push_back({r->left, r->top, r->right, r->bottom});
  return TRUE;
}

std::vector<ScreenRect> monitors() {
  std::vector<ScreenRect> list;
  ::EnumDisplayMonitors(nullptr, nullptr, &addMonitor, reinterpret_cast<LPARAM>(&list));
  return list;
}

// The bottom edge of the virtual screen, which the hidden window must stay below.
int virtualScreenBottom() {
  return ::GetSystemMetrics(SM_YVIRTUALSCREEN) + ::GetSystemMetrics(SM_CYVIRTUALSCREEN);
}

}  // namespace

TRecorder::TRecorder() {
  FVirtual = std::make_unique<ui::PixelForm>(nullptr, "Virtual", virtualScreenStyle());
  FVirtual->setCaption(u"Virtual_Screen");
  FVirtual->createHandle(nullptr);
  // Layered, and fully opaque: the system keeps the window's picture although it lies off the
  // screen, below every monitor, where the user never sees it (a place just below the primary
  // would be on a monitor arranged below it, where the user would see a live copy).
  ::SetLayeredWindowAttributes(FVirtual->handle(), 0, 255, LWA_ALPHA);
  PlaceVirtual(1, 1);
  FVirtual->showNoActivate();
  FTimer = std::make_unique<ui::Timer>(nullptr, "FTimer", 30);
  FTimer->onTimer = [this] { TimerTimer(); };
  FTimer->setEnabled(true);
}

TRecorder::~TRecorder() {
  // The runners first: they end a child that still runs, and nothing reaches us afterwards.
  FCMD.reset();
  FList.reset();
  FTimer.reset();
  FVirtual.reset();
}

void TRecorder::PlaceVirtual(int width, int height) {
  const ScreenRect r = outsideEveryMonitor(monitors(), width, height);
  FVirtual->setBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

void TRecorder::Start(TPaintRect capture, TFuncOfRect rect) {
  FIsRunning = true;
  FCapture = std::move(capture);
  FRect = std::move(rect);
  const RECT r = FRect();
  PlaceVirtual(evenSize(r.right - r.left), evenSize(r.bottom - r.top));
  FTimer->setEnabled(true);
  Start();
}

void TRecorder::Start() {
  FRecTime = "00:00:00.00";
  FIsRunning = true;
  RecordingRequest request;
  request.virtualScreen = static_cast<bool>(FRect);
  if (!request.virtualScreen) {
    const RECT m = cursorMonitor();  // where the pointer is now, at the trigger
    request.left = m.left;
    request.top = m.top;
    request.width = m.right - m.left;
    request.height = m.bottom - m.top;
  }
  request.mouse = Mouse;
  request.limitMinutes = LimitMinutes;
  request.output = fromWide(Output);
  if (!Audio) {
    StartEncoder(request);
    return;
  }
  GetDriver([this, request](const std::wstring& driver) mutable {
    FDriver = driver;
    request.audioDevice = fromWide(FDriver);
    StartEncoder(request);
  });
}

void TRecorder::StartEncoder(const RecordingRequest& request) {
  ProcessRunner::Handlers handlers;
  handlers.line = [this](const std::wstring& line, bool finished) { CMDNewLine(line, finished); };
  handlers.startFailed = [this](const std::string& message) {
    FStartFailed = true;  // told here; the end that follows is no further news
    ui::messageBox(utf8ToWide(message), L"ffmpeg.exe", MB_ICONERROR | MB_SETFOREGROUND | MB_TOPMOST);
  };
  handlers.ended = [this](DWORD code) { CMDTerminated(code); };
  FCMD = std::make_unique<ProcessRunner>(std::move(handlers));
  FCMD->start(toWide(ffmpegCommandLine(fromWide(FFMpeg), request)));
}

void TRecorder::Stop() {
  FStopAsked = true;
  if (FCMD && FCMD->running()) FCMD->write("q");
  FTimer->setEnabled(false);
  if (!FCMD && FList) {
    // Still listing the devices: no encoder was started, so nothing is to be finished.
    FList.reset();
    FIsRunning = false;
  }
}

bool TRecorder::Finish(DWORD milliseconds) {
  Stop();
  const bool finished = !FCMD || FCMD->waitForEnd(milliseconds);
  FIsRunning = false;
  return finished;
}

void TRecorder::GetDriver(std::function<void(const std::wstring& driver)> done) {
  auto listing = std::make_shared<std::u16string>();
  ProcessRunner::Handlers handlers;
  // The unfinished rest of a line is reported again once it is whole: whole lines suffice.
  handlers.line = [listing](const std::wstring& line, bool finished) {
    if (finished) *listing += fromWide(line) + u"\n";
  };
  // A listing that cannot start finds no device; the encoder's own start then says why.
  handlers.ended = [listing, done = std::move(done)](DWORD) { done(toWide(firstAudioDevice(*listing))); };
  FList = std::make_unique<ProcessRunner>(std::move(handlers));
  FList->start(toWide(deviceListCommandLine(fromWide(FFMpeg))));
}

void TRecorder::TimerTimer() {
  // A monitor added below the others meanwhile would show the window: it moves on below again.
  RECT w{};
  if (::GetWindowRect(FVirtual->handle(), &w) && w.top <= virtualScreenBottom())
    PlaceVirtual(w.right - w.left, w.bottom - w.top);
  if (!FCapture || !FRect) return;
  WindowDc dc(FVirtual->handle());
  if (dc) FCapture(dc.get(), FRect());
}

void TRecorder::CMDNewLine(const std::wstring& line, bool finished) {
  const std::string text = wideToUtf8(line);
  if (auto time = progressTime(text)) FRecTime = *time;
  if (finished && mayTellAFailure(text)) FLastError = line;
  // The log keeps each whole line once, on a line of its own; the unfinished rest that is
  // reported meanwhile would repeat it in pieces.
  if (Logging && finished) WriteLog(line + L"\r\n");
}

void TRecorder::CMDTerminated(DWORD exitCode) {
  FIsRunning = false;
  // Asked to stop, or at the time limit (which ends with success), the file is what it should be.
  // An encoder that gave up on its own (a full disk, a folder gone) leaves a file without its
  // index: that is said, not passed over in silence.
  if (exitCode != 0 && !FStopAsked && !FStartFailed) {
    FFailure = FLastError.empty() ? L"ffmpeg.exe: " + std::to_wstring(exitCode) : FLastError;
    if (::GetFileAttributesW(Output.c_str()) != INVALID_FILE_ATTRIBUTES) FFailure += L"\r" + Output;
  }
}

void TRecorder::WriteLog(const std::wstring& text) {
  try {
    appendToFile(LogFolder + L"\\ffmpeg.log", wideToUtf8(text));
  } catch (...) {
    Logging = false;  // one report, not one per line of the encoder
    throw;
  }
}

}  // namespace quorvel
