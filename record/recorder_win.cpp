#include "record/recorder_win.h"

#include <utility>
#include <vector>

#include "record/ffmpeg_command.h"
#include "support/file_write_win.h"
#include "support/gdi_owners_win.h"
#include "support/handles_win.h"
#include "support/process_information_win.h"
#include "support/strings.h"
#include "ui/message_box_win.h"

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

}  // namespace

TRecorder::TRecorder() {
  FVirtual = std::make_unique<ui::PixelForm>(nullptr, "Virtual", virtualScreenStyle());
  FVirtual->setCaption(u"Virtual_Screen");
  FVirtual->createHandle(nullptr);
  // Layered, and fully opaque: the system keeps the window's picture although it lies off the
  // screen, just below the primary monitor, where the user never sees it.
  ::SetLayeredWindowAttributes(FVirtual->handle(), 0, 255, LWA_ALPHA);
  FVirtual->setBounds(0, ::GetSystemMetrics(SM_CYSCREEN) + 1, 1, 1);
  FVirtual->showNoActivate();
  FTimer = std::make_unique<ui::Timer>(nullptr, "FTimer", 30);
  FTimer->onTimer = [this] { TimerTimer(); };
  FTimer->setEnabled(true);
}

TRecorder::~TRecorder() {
  // The runner first: it ends an encoder that still runs, and nothing reaches us afterwards.
  FCMD.reset();
  FTimer.reset();
  FVirtual.reset();
}

void TRecorder::Start(TPaintRect capture, TFuncOfRect rect) {
  FIsRunning = true;
  FCapture = std::move(capture);
  FRect = std::move(rect);
  const RECT r = FRect();
  FVirtual->setBounds(0, ::GetSystemMetrics(SM_CYSCREEN) + 1, evenSize(r.right - r.left),
                      evenSize(r.bottom - r.top));
  FTimer->setEnabled(true);
  Start();
}

void TRecorder::Start() {
  FRecTime = "00:00:00.00";
  FIsRunning = true;
  RecordingRequest request;
  request.virtualScreen = static_cast<bool>(FRect);
  if (!request.virtualScreen) {
    const RECT m = cursorMonitor();
    request.left = m.left;
    request.top = m.top;
    request.width = m.right - m.left;
    request.height = m.bottom - m.top;
  }
  request.mouse = Mouse;
  request.limitMinutes = LimitMinutes;
  if (Audio) {
    FDriver = GetDriver();
    request.audioDevice = fromWide(FDriver);
  }
  request.output = fromWide(Output);
  ProcessRunner::Handlers handlers;
  handlers.line = [this](const std::wstring& line, bool finished) { CMDNewLine(line, finished); };
  handlers.startFailed = [](const std::string& message) {
    ui::messageBox(utf8ToWide(message), L"ffmpeg.exe", MB_ICONERROR | MB_SETFOREGROUND | MB_TOPMOST);
  };
  handlers.ended = [this](DWORD) { CMDTerminated(); };
  FCMD = std::make_unique<ProcessRunner>(std::move(handlers));
  FCMD->start(toWide(ffmpegCommandLine(fromWide(FFMpeg), request)));
}

void TRecorder::Stop() {
  if (FCMD && FCMD->running()) FCMD->write("q");
  FTimer->setEnabled(false);
}

std::wstring TRecorder::GetDriver() {
  SECURITY_ATTRIBUTES sa{sizeof(sa), nullptr, TRUE};
  HANDLE r = nullptr, w = nullptr;
  if (!::CreatePipe(&r, &w, &sa, 0)) return {};
  UniqueHandle read(r), write(w);
  ::SetHandleInformation(read.get(), HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  si.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
  si.wShowWindow = SW_HIDE;
  si.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = si.hStdError = write.get();
  std::wstring command = toWide(deviceListCommandLine(fromWide(FFMpeg)));
  std::vector<wchar_t> line(command.begin(), command.end());
  line.push_back(L'\0');
  ProcessInformation pi;
  if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, pi.receive()))
    return {};
  write.reset();  // the child holds the only write end: the pipe ends with it
  std::string bytes;
  char buffer[4096];
  DWORD got = 0;
  while (::ReadFile(read.get(), buffer, sizeof(buffer), &got, nullptr) && got > 0) bytes.append(buffer, got);
  ::WaitForSingleObject(pi.process(), INFINITE);
  return toWide(firstAudioDevice(toUtf16(bytes)));
}

void TRecorder::TimerTimer() {
  if (!FCapture || !FRect) return;
  WindowDc dc(FVirtual->handle());
  if (dc) FCapture(dc.get(), FRect());
}

void TRecorder::CMDNewLine(const std::wstring& line, bool finished) {
  if (auto time = progressTime(wideToUtf8(line))) FRecTime = *time;
  // The log keeps each whole line once, on a line of its own; the unfinished rest that is
  // reported meanwhile would repeat it in pieces.
  if (Logging && finished) WriteLog(line + L"\r\n");
}

void TRecorder::CMDTerminated() {
  FIsRunning = false;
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
