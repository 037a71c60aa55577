// Recording to MP4 with the real encoder beside the program: one trigger starts, the next stops,
// the recording card counts the time meanwhile, and the file is complete.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "harness_win.h"
#include "two_monitors_win.h"
#include "qvctl_run_win.h"
#include "record/process_runner_win.h"
#include "record/recorder_win.h"
#include "support/gdi_owners_win.h"
#include "support/handles_win.h"
#include "support/process_information_win.h"
#include "support/strings.h"
#include "ui/application_win.h"
#include "support/wide_strings_win.h"

namespace qvtest {
namespace {

constexpr int kMP4 = 5;

// The real ffmpeg.exe beside quorvel.exe for the length of a test.
struct RealEncoder {
  std::wstring cached = testFolder() + L"encoder\\ffmpeg.exe";
  std::wstring path = programPath(L"ffmpeg.exe");
  bool present = false;
  RealEncoder() {
    present = ::GetFileAttributesW(cached.c_str()) != INVALID_FILE_ATTRIBUTES &&
              ::CopyFileW(cached.c_str(), path.c_str(), FALSE);
  }
  ~RealEncoder() { ::DeleteFileW(path.c_str()); }
};

// The encoder's own report on a file: its stream line, and whether every frame decoded.
struct Probe {
  std::string stream;
  bool clean = false;
};
Probe probe(const std::wstring& encoder, const std::wstring& file) {
  static bool app = false;
  if (!app) {
    quorvel::ui::Application::instance().initialize(::GetModuleHandleW(nullptr));
    app = true;
  }
  Probe p;
  bool ended = false;
  DWORD code = 1;
  std::vector<std::string> errors;
  quorvel::ProcessRunner::Handlers h;
  h.line = [&](const std::wstring& line, bool finished) {
    const std::string l = quorvel::wideToUtf8(line);
    if (finished && p.stream.empty() && l.find("Stream #0:0") != std::string::npos)
      p.stream = l;  // the input
  };
  h.ended = [&](DWORD c) {
    ended = true;
    code = c;
  };
  quorvel::ProcessRunner runner(h);
  runner.start(L"\"" + encoder + L"\" -hide_banner -v info -xerror -i \"" + file + L"\" -f null -");
  waitFor([&] { return ended; }, 60s);
  p.clean = ended && code == 0;
  return p;
}

// Debian's own ffmpeg and ffprobe, run natively (Wine starts Unix programs too), read the
// recordings back: an oracle independent of the encoder that wrote them.
std::string unixPath(const std::wstring& windowsPath) {
  using ToUnix = char*(CDECL*)(const wchar_t*);
  auto toUnix = reinterpret_cast<ToUnix>(reinterpret_cast<void*>(
      ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (!toUnix) return {};
  char* p = toUnix(windowsPath.c_str());
  if (!p) return {};
  std::string s(p);
  ::HeapFree(::GetProcessHeap(), 0, p);
  return s;
}

// Starts a Unix program. Wine does not follow it as a process (its handle is signalled at once),
// so the callers wait for what it writes.
bool runNative(const std::wstring& program, const std::wstring& args) {
  std::wstring line = program + L" " + args;
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  quorvel::ProcessInformation pi;
  return ::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                          pi.receive());
}

std::string readAll(const std::wstring& path) {
  std::string bytes;
  if (HANDLE h = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
      h != INVALID_HANDLE_VALUE) {
    char buffer[65536];
    DWORD got = 0;
    while (::ReadFile(h, buffer, sizeof(buffer), &got, nullptr) && got) bytes.append(buffer, got);
    ::CloseHandle(h);
  }
  return bytes;
}

bool nativeToolsPresent() {
  return !unixPath(L"C:\\").empty() &&
         ::GetFileAttributesW(L"Z:\\usr\\bin\\ffprobe") != INVALID_FILE_ATTRIBUTES;
}

// ffprobe's key=value report on a file's video stream and duration.
std::string nativeProbe(const std::wstring& file, const std::wstring& report) {
  ::DeleteFileW(report.c_str());
  const std::wstring args =
      L"-v error -count_frames -select_streams v:0 -show_entries "
      L"stream=codec_name,width,height,pix_fmt,nb_read_frames:format=duration "
      L"-of default=nw=1 -o \"" +
      quorvel::utf8ToWide(unixPath(report)) + L"\" \"" + quorvel::utf8ToWide(unixPath(file)) + L"\"";
  std::string text;
  if (runNative(L"Z:\\usr\\bin\\ffprobe", args))
    waitFor([&] { return (text = readAll(report)).find("duration=") != std::string::npos; }, 60s);
  return text;
}

// One frame, `at` seconds in, as top-down BGRA bytes.
std::string nativeFrame(const std::wstring& file, const std::wstring& raw, const char* at, std::size_t size) {
  ::DeleteFileW(raw.c_str());
  runNative(L"Z:\\usr\\bin\\ffmpeg",
            L"-v error -y -ss " + quorvel::utf8ToWide(at) + L" -i \"" + quorvel::utf8ToWide(unixPath(file)) +
                L"\" -frames:v 1 -f rawvideo -pix_fmt bgra \"" + quorvel::utf8ToWide(unixPath(raw)) + L"\"");
  std::string bytes;
  waitFor([&] { return (bytes = readAll(raw)).size() >= size; }, 60s);
  return bytes;
}

// Four solid quarters over a rectangle of the screen, topmost: what a recording must show.
class Quarters {
 public:
  static constexpr COLORREF kColors[4] = {RGB(220, 30, 30), RGB(30, 200, 40), RGB(40, 60, 230),
                                          RGB(240, 240, 240)};
  explicit Quarters(const RECT& r) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &Quarters::proc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"QvTestQuarters";
    ::RegisterClassW(&wc);
    hwnd_ = ::CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, L"QvTestQuarters", L"",
                              WS_POPUP | WS_VISIBLE, r.left, r.top, r.right - r.left, r.bottom - r.top,
                              nullptr, nullptr, wc.hInstance, nullptr);
    ::UpdateWindow(hwnd_);
  }
  ~Quarters() { ::DestroyWindow(hwnd_); }
  // The colour of the quarter that holds (x, y) of a w x h picture.
  static COLORREF at(int x, int y, int w, int h) {
    return kColors[(y >= h / 2 ? 2 : 0) + (x >= w / 2 ? 1 : 0)];
  }

 private:
  static LRESULT CALLBACK proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_PAINT) {
      PAINTSTRUCT ps;
      HDC dc = ::BeginPaint(h, &ps);
      RECT c;
      ::GetClientRect(h, &c);
      for (int i = 0; i < 4; ++i) {
        RECT q{i % 2 ? c.right / 2 : 0, i / 2 ? c.bottom / 2 : 0, i % 2 ? c.right : c.right / 2,
               i / 2 ? c.bottom : c.bottom / 2};
        HBRUSH b = ::CreateSolidBrush(kColors[i]);
        ::FillRect(dc, &q, b);
        ::DeleteObject(b);
      }
      ::EndPaint(h, &ps);
      return 0;
    }
    return ::DefWindowProcW(h, msg, wp, lp);
  }
  HWND hwnd_;
};

// A decoded frame (BGRA, w x h) shows the four quarters, judged in the middle of each, away from
// the edges that the encoder's blocks soften.
template <class Frame>
void expectQuarters(const Frame& frame, int w, int h) {
  for (int i = 0; i < 4; ++i) {
    const int x = (i % 2 ? 3 : 1) * w / 4, y = (i / 2 ? 3 : 1) * h / 4;
    const auto* p = reinterpret_cast<const uint8_t*>(&frame[(static_cast<std::size_t>(y) * w + x) * 4]);
    const COLORREF want = Quarters::at(x, y, w, h);
    EXPECT_NEAR(p[2], GetRValue(want), 12) << "quarter " << i;
    EXPECT_NEAR(p[1], GetGValue(want), 12) << "quarter " << i;
    EXPECT_NEAR(p[0], GetBValue(want), 12) << "quarter " << i;
  }
}

class Recording : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!encoder.present)
      GTEST_SKIP() << "no ffmpeg.exe in the build's encoder folder: scripts/setup fetches it";
    clearSettings();
    setSetting(L"language", std::wstring(L"ko"));
    setSetting(L"path", folder.path());
    setSetting(L"sound", 0);
  }
  void TearDown() override { endAllInstances(); }
  RealEncoder encoder;
  TempFolder folder;
  TempFolder scratch;  // what the checks write
};

TEST_F(Recording, TriggerStartsTriggerStopsAndTheFileIsComplete) {
  Quorvel q;
  const auto combos = pickers(q.hwnd());
  ASSERT_TRUE(pickItem(combos[1], kMP4));
  HWND time = childWithText(q.hwnd(), L"00:00:00.00");
  ASSERT_TRUE(time);
  EXPECT_FALSE(::IsWindowVisible(time)) << "the recording card shows only while recording";

  Quarters quarters(RECT{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)});
  mouseMoveTo(5, 5);  // the pointer out of the quarters' middles
  ASSERT_EQ(sendCopyData(q.hwnd(), L"{\"command\":\"capture\"}"), 1);
  EXPECT_TRUE(::IsWindowVisible(time));
  EXPECT_FALSE(::IsWindowEnabled(combos[0])) << "the mode cannot change while recording";
  ASSERT_TRUE(
      waitFor([&] { return windowText(time) >= L"00:00:01" && windowText(time) != L"00:00:00.00"; }, 60s))
      << quorvel::wideToUtf8(windowText(time));
  EXPECT_EQ(windowText(time).size(), 8u) << "hours, minutes and seconds";

  // Quitting while recording is refused, and the recording goes on.
  AsyncSend quit(q.hwnd(), WM_USER, 2);
  EXPECT_EQ(takeMessageBox(q.pid()), L"녹화중입니다.");
  ASSERT_TRUE(waitFor([&] { return quit.done(); }));
  EXPECT_TRUE(::IsWindow(q.hwnd()));

  // The encoder's own count when the stop was asked (the wall clock also counts its start-up).
  const std::wstring shown = windowText(time);
  const double recordedSeconds = std::stoi(shown.substr(0, 2)) * 3600 + std::stoi(shown.substr(3, 2)) * 60 +
                                 std::stoi(shown.substr(6, 2));
  ASSERT_EQ(sendCopyData(q.hwnd(), L"{\"command\":\"capture\"}"), 1);  // the same trigger stops it
  ASSERT_TRUE(waitFor([&] { return !::IsWindowVisible(time); }, 60s));
  EXPECT_EQ(windowText(time), L"00:00:00");
  EXPECT_TRUE(::IsWindowEnabled(combos[0]));
  ASSERT_EQ(folder.files(), std::vector<std::wstring>{L"Q-001.mp4"});

  const Probe p = probe(encoder.path, folder.path() + L"\\Q-001.mp4");
  EXPECT_TRUE(p.clean) << "every frame decodes";
  EXPECT_NE(p.stream.find("h264"), std::string::npos) << p.stream;
  EXPECT_NE(p.stream.find("yuv420p"), std::string::npos) << p.stream;
  // The monitor under the pointer: the whole screen here.
  const std::string size =
      std::to_string(::GetSystemMetrics(SM_CXSCREEN)) + "x" + std::to_string(::GetSystemMetrics(SM_CYSCREEN));
  EXPECT_NE(p.stream.find(size), std::string::npos) << p.stream;

  if (!nativeToolsPresent()) {
    std::cout << "[ SKIPPED  ] the native read-back: Debian's ffprobe is not reachable from Wine here\n";
  } else {
    const std::string report = nativeProbe(folder.path() + L"\\Q-001.mp4", scratch.path() + L"\\probe.txt");
    EXPECT_NE(report.find("codec_name=h264"), std::string::npos) << report;
    EXPECT_NE(report.find("pix_fmt=yuv420p"), std::string::npos) << report;
    EXPECT_NE(report.find("width=" + std::to_string(::GetSystemMetrics(SM_CXSCREEN))), std::string::npos)
        << report;
    const auto at = report.find("duration=");
    ASSERT_NE(at, std::string::npos) << report;
    const double duration = std::stod(report.substr(at + 9));
    EXPECT_GE(duration, recordedSeconds) << report;
    EXPECT_LE(duration, recordedSeconds + 4.0) << report << " (the stop takes a moment to arrive)";
    const int w = ::GetSystemMetrics(SM_CXSCREEN), h = ::GetSystemMetrics(SM_CYSCREEN);
    const auto frame = nativeFrame(folder.path() + L"\\Q-001.mp4", scratch.path() + L"\\frame.raw", "1",
                                   static_cast<std::size_t>(w) * h * 4);
    ASSERT_EQ(frame.size(), static_cast<std::size_t>(w) * h * 4);
    expectQuarters(frame, w, h);
  }

  // And a second recording gets the next name.
  ASSERT_EQ(sendCopyData(q.hwnd(), L"{\"command\":\"capture\"}"), 1);
  ASSERT_TRUE(waitFor(
      [&] {
        return windowText(time) >= L"00:00:00" && windowText(time).size() == 8u && ::IsWindowVisible(time) &&
               windowText(time) != L"00:00:00";
      },
      60s));
  ASSERT_EQ(sendCopyData(q.hwnd(), L"{\"command\":\"capture\"}"), 1);
  ASSERT_TRUE(waitFor([&] { return !::IsWindowVisible(time); }, 60s));
  EXPECT_EQ(folder.files(), (std::vector<std::wstring>{L"Q-001.mp4", L"Q-002.mp4"}));
}

// A script records too: the start answers with the file being recorded, another capture meanwhile is
// refused as busy, and the next --to mp4 stops the recording and answers once the file is complete.
// The stored destination stays what it was.
TEST_F(Recording, AScriptStartsAndStopsARecordingAndLearnsItsFile) {
  Quorvel q;
  HWND time = childWithText(q.hwnd(), L"00:00:00.00");
  ASSERT_TRUE(time);
  const std::string file = quorvel::wideToUtf8(folder.path() + L"\\Q-001.mp4");
  const QvctlRun start = runQvctl(L"capture --to mp4 --mode full");
  ASSERT_EQ(start.exitCode, 0) << start.err;
  EXPECT_EQ(start.out, file + "\r\n");
  ASSERT_TRUE(
      waitFor([&] { return windowText(time) >= L"00:00:01" && windowText(time) != L"00:00:00.00"; }, 60s))
      << quorvel::wideToUtf8(windowText(time));
  const QvctlRun busy = runQvctl(L"capture --to png");
  EXPECT_EQ(busy.exitCode, 1);
  EXPECT_NE(busy.err.find("busy"), std::string::npos) << busy.err;
  const QvctlRun stop = runQvctl(L"capture --to mp4", 90s);
  ASSERT_EQ(stop.exitCode, 0) << stop.err;
  EXPECT_EQ(stop.out, file + "\r\n");
  EXPECT_TRUE(waitFor([&] { return !::IsWindowVisible(time); })) << "the recording has ended";
  EXPECT_EQ(folder.files(), std::vector<std::wstring>{L"Q-001.mp4"});
  EXPECT_TRUE(probe(encoder.path, folder.path() + L"\\Q-001.mp4").clean) << "every frame decodes";
  DWORD saveTo = 99;
  EXPECT_FALSE(readSetting(L"saveto", saveTo) && saveTo != 0) << saveTo;
  EXPECT_EQ(::SendMessageW(pickers(q.hwnd())[1], CB_GETCURSEL, 0, 0), 0);
}

// The area frame's recording label: the child of the frame whose text starts with "[REC] ".
HWND recordLabel(HWND frame) {
  for (HWND h : childWindows(frame))
    if (wcsncmp(windowText(h).c_str(), L"[REC] ", 6) == 0) return h;
  return nullptr;
}

TEST_F(Recording, AreaModeRecordsTheInteriorAndHidingTheFrameStopsIt) {
  setSetting(L"area", 1);
  setSetting(L"left", 200);
  setSetting(L"top", 150);
  setSetting(L"width", 320);
  setSetting(L"height", 240);
  Quorvel q;
  HWND frame = nullptr;
  ASSERT_TRUE(
      waitFor([&] { return (frame = windowOfClass(q.pid(), L"TFrmArea")) && ::IsWindowVisible(frame); }));
  HWND label = recordLabel(frame);
  ASSERT_TRUE(label);
  EXPECT_EQ(windowText(label), L"[REC] 00:00:00");
  ASSERT_TRUE(pickItem(pickers(q.hwnd())[1], kMP4));
  const RECT before = [&] {
    RECT r{};
    ::GetWindowRect(frame, &r);
    return r;
  }();

  ASSERT_EQ(sendCopyData(q.hwnd(), L"{\"command\":\"capture\"}"), 1);
  ASSERT_TRUE(waitFor([&] { return windowText(label) >= L"[REC] 00:00:01"; }, 60s))
      << quorvel::wideToUtf8(windowText(label));
  EXPECT_EQ(windowText(label).size(), 14u) << "hours, minutes and seconds";

  // While recording, the ring does not resize.
  mouseMoveTo(before.right - 2, before.bottom - 2);
  mouseButton(0, true);
  mouseMoveTo(before.right + 40, before.bottom + 40);
  mouseButton(0, false);
  RECT during{};
  ::GetWindowRect(frame, &during);
  EXPECT_EQ(during.right - during.left, before.right - before.left);
  EXPECT_EQ(during.bottom - during.top, before.bottom - before.top);

  // "감추기" closes the frame, and closing it stops the recording. On a busy machine a key may
  // reach the menu before it tracks keys, and Enter then closes it choosing nothing: the user
  // would open it again, and so does the test (hiding twice is hiding).
  const auto hideFromTheMenu = [&] {
    RECT r{};
    ::GetWindowRect(frame, &r);
    mouseMoveTo(r.left + 30, r.top + 10);
    mouseButton(1, true);
    mouseButton(1, false);
    // The menu takes keys once the frame's thread runs its menu loop.
    if (!waitFor([&] {
          auto info = quorvel::sizedStruct<GUITHREADINFO>();
          HWND menu = windowOfClass(q.pid(), L"#32768");
          return menu && ::IsWindowVisible(menu) &&
                 ::GetGUIThreadInfo(::GetWindowThreadProcessId(frame, nullptr), &info) &&
                 (info.flags & GUI_INMENUMODE);
        }))
      return false;
    pressKey(VK_UP);
    pressKey(VK_RETURN);
    if (waitFor([&] { return !::IsWindowVisible(frame); })) return true;
    if (visibleWindowOfClass(q.pid(), L"#32768")) pressKey(VK_ESCAPE);
    return false;
  };
  bool hidden = false;
  for (int attempt = 0; attempt < 3 && !hidden; ++attempt) hidden = hideFromTheMenu();
  ASSERT_TRUE(hidden);
  ASSERT_TRUE(waitFor([&] { return windowText(label) == L"[REC] 00:00:00"; }, 60s)) << "the recording ended";
  ASSERT_EQ(folder.files(), std::vector<std::wstring>{L"Q-001.mp4"});
  const Probe p = probe(encoder.path, folder.path() + L"\\Q-001.mp4");
  EXPECT_TRUE(p.clean) << "every frame decodes";
  EXPECT_NE(p.stream.find("320x240"), std::string::npos) << "the interior: " << p.stream;
}

// The test's stand-in encoder in place of ffmpeg.exe (see qv_child): it keeps its command lines.
struct StandInEncoder {
  std::wstring path = programPath(L"ffmpeg.exe");
  std::wstring args = programPath(L"ffmpeg-args.txt");
  StandInEncoder() {
    ::DeleteFileW(args.c_str());
    ::CopyFileW(programPath(L"qv_child.exe").c_str(), path.c_str(), FALSE);
  }
  ~StandInEncoder() {
    ::DeleteFileW(path.c_str());
    ::DeleteFileW(args.c_str());
  }
  std::string commandLines() const { return readAll(args); }
};

class RecordingStandIn : public ::testing::Test {
 protected:
  void SetUp() override {
    clearSettings();
    setSetting(L"language", std::wstring(L"ko"));
    setSetting(L"path", folder.path());
    setSetting(L"sound", 0);
  }
  void TearDown() override { endAllInstances(); }
  // Starts a recording and answers the recording card's time label.
  HWND startRecording(Quorvel& q) {
    const auto combos = pickers(q.hwnd());
    EXPECT_TRUE(pickItem(combos[1], kMP4));
    HWND time = childWithText(q.hwnd(), L"00:00:00.00");
    EXPECT_EQ(sendCopyData(q.hwnd(), L"{\"command\":\"capture\"}"), 1);
    return time;
  }
  StandInEncoder encoder;
  TempFolder folder;
};

TEST_F(RecordingStandIn, TheLimitEndsTheRecordingWithoutATrigger) {
  setSetting(L"record_limit", 30);
  Quorvel q;
  HWND time = startRecording(q);
  ASSERT_TRUE(time);
  // The encoder reached its limit and ended: the window is idle again by itself.
  ASSERT_TRUE(waitFor([&] { return !::IsWindowVisible(time) && windowText(time) == L"00:00:00"; }, 20s));
  EXPECT_TRUE(::IsWindowEnabled(pickers(q.hwnd())[0]));
  EXPECT_NE(encoder.commandLines().find("yuv420p -t 1800 -vf"), std::string::npos) << encoder.commandLines();
  // And the next trigger starts a new recording rather than stopping a gone one.
  ASSERT_EQ(sendCopyData(q.hwnd(), L"{\"command\":\"capture\"}"), 1);
  ASSERT_TRUE(waitFor(
      [&] {
        const std::string lines = encoder.commandLines();
        return lines.find("-rtbufsize", lines.find("-rtbufsize") + 1) != std::string::npos;
      },
      20s))
      << encoder.commandLines();
}

// The recording card's badge: its two texts stand on the red circle itself, and around the
// circle the panel is white, also where the texts' boxes reach past it.
TEST_F(RecordingStandIn, TheBadgeShowsItsTextsOnTheCircleAndWhiteAroundIt) {
  Quorvel q;
  HWND time = startRecording(q);
  ASSERT_TRUE(time);
  ASSERT_TRUE(waitFor([&] { return windowText(time) == L"00:00:01"; }, 20s));
  HWND title = childWithText(q.hwnd(), L"녹화중");
  ASSERT_TRUE(title);
  HWND circle = nullptr;
  for (HWND shape : childrenOfClass(q.hwnd(), L"QuorvelShape"))
    if (::IsWindowVisible(shape)) circle = shape;
  ASSERT_TRUE(circle) << "the badge shows";
  // Nothing of the test's covers the main window.
  ::SetWindowPos(q.hwnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  RECT c;
  ::GetWindowRect(circle, &c);
  // A circle of the shape's smaller side, centred in it.
  const double radius = std::min(c.right - c.left, c.bottom - c.top) / 2.0;
  const double cx = (c.left + c.right) / 2.0, cy = (c.top + c.bottom) / 2.0;
  const auto distance = [&](int x, int y) { return std::hypot(x + 0.5 - cx, y + 0.5 - cy); };
  std::string mismatch;
  const auto badgeLooksRight = [&] {
    for (HWND label : {title, time}) {
      RECT r;
      ::GetWindowRect(label, &r);
      const Image shot = grabScreen(r);
      bool yellow = false;
      for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) {
          const uint32_t p = shot.pixel(x, y);
          const double d = distance(r.left + x, r.top + y);
          char where[64];
          std::snprintf(where, sizeof where, "(%ld, %ld) is 0x%06X", r.left + x, r.top + y, p);
          if (d > radius + 1.5 && p != 0xFFFFFF) {
            mismatch = std::string(where) + " outside the circle";
            return false;
          }
          if (label == title && d < radius - 1.5 && p == 0xFFFFFF) {
            mismatch = std::string(where) + " inside the circle, behind the yellow text";
            return false;
          }
          yellow = yellow || p == 0xFFFF00;
        }
      if (label == title && !yellow) {
        mismatch = "no yellow text";
        return false;
      }
    }
    return true;
  };
  EXPECT_TRUE(waitFor(badgeLooksRight)) << mismatch;
}

TEST_F(RecordingStandIn, SoundComesFromTheFirstInputAndTheLogKeepsEachLineOnce) {
  setSetting(L"audio", 1);
  setSetting(L"ffmpeg_log", 1);
  Quorvel q;
  HWND time = startRecording(q);
  ASSERT_TRUE(time);
  ASSERT_TRUE(waitFor([&] { return windowText(time) == L"00:00:01"; }, 20s))
      << quorvel::wideToUtf8(windowText(time));
  ASSERT_EQ(sendCopyData(q.hwnd(), L"{\"command\":\"capture\"}"), 1);
  ASSERT_TRUE(waitFor([&] { return !::IsWindowVisible(time); }, 20s));
  const std::string lines = encoder.commandLines();
  EXPECT_NE(lines.find("-list_devices true -f dshow -i dummy"), std::string::npos) << lines;
  EXPECT_NE(lines.find("-rtbufsize 150M -f dshow -i audio=\"@device_cm_{mic}\\wave_{1}\" -f gdigrab"),
            std::string::npos)
      << lines;
  EXPECT_NE(lines.find("-c:a aac -ac 2 -b:a 128k -c:v libx264"), std::string::npos) << lines;
  const std::string log = readAll(folder.path() + L"\\ffmpeg.log");
  EXPECT_EQ(
      log,
      "Input #0, gdigrab, from 'desktop':\r\n"
      "frame=    1 fps=0.0 q=0.0 size=       0kB time=00:00:00.03 bitrate=N/A speed=N/A    \r\n"
      "frame=   31 fps= 30 q=25.0 size=      12kB time=00:00:01.00 bitrate=  98.3kbits/s speed=1.0x    \r\n"
      "frame=   62 fps= 30 q=25.0 Lsize=      20kB time=00:00:02.00 bitrate=  81.9kbits/s speed=1.0x    "
      "\r\n");
}

// Whether the window's thread takes messages: a message sent to it is answered within the deadline.
bool answers(HWND window, UINT milliseconds = 5000) {
  DWORD_PTR result = 0;
  return ::SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, milliseconds, &result) != 0;
}

// The device listing runs beside the window, never in its way: while a slow listing runs, the
// window answers, a stop ends the recording before any encoder started, and once the listing has
// ended the encoder records the sound input it named.
TEST_F(RecordingStandIn, TheDeviceListingNeverHoldsTheWindow) {
  setSetting(L"audio", 1);
  const std::wstring hold = programPath(L"ffmpeg-hold");
  struct Hold {
    std::wstring path;
    ~Hold() { ::DeleteFileW(path.c_str()); }
  } holding{hold};
  const HANDLE made = ::CreateFileW(hold.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(made, INVALID_HANDLE_VALUE);
  ::CloseHandle(made);
  Quorvel q;
  const auto combos = pickers(q.hwnd());
  ASSERT_TRUE(pickItem(combos[1], kMP4));
  HWND time = childWithText(q.hwnd(), L"00:00:00.00");
  ASSERT_TRUE(time);
  const auto listings = [&] {
    const std::string lines = encoder.commandLines();
    std::size_t n = 0;
    for (auto at = lines.find("-list_devices true"); at != std::string::npos;
         at = lines.find("-list_devices true", at + 1))
      ++n;
    return n;
  };

  {
    AsyncSend trigger(q.hwnd(), WM_COPYDATA, 0, L"{\"command\":\"capture\"}");
    ASSERT_TRUE(waitFor([&] { return listings() == 1; }, 20s)) << encoder.commandLines();
    EXPECT_TRUE(answers(q.hwnd())) << "the window waits for the device listing";
    ASSERT_TRUE(waitFor([&] { return trigger.done(); }));
    EXPECT_EQ(trigger.result(), 1);
  }
  EXPECT_TRUE(::IsWindowVisible(time)) << "recording from the trigger on";
  // Stopped while the devices are still being listed: no encoder ever starts.
  ASSERT_EQ(sendCopyData(q.hwnd(), L"{\"command\":\"capture\"}"), 1);
  ASSERT_TRUE(waitFor([&] { return !::IsWindowVisible(time) && ::IsWindowEnabled(combos[0]); }, 20s));
  EXPECT_EQ(encoder.commandLines().find("-rtbufsize"), std::string::npos) << encoder.commandLines();

  // Again, and this time the listing ends: the encoder starts with the input it named.
  ASSERT_EQ(sendCopyData(q.hwnd(), L"{\"command\":\"capture\"}"), 1);
  ASSERT_TRUE(waitFor([&] { return listings() == 2; }, 20s)) << encoder.commandLines();
  EXPECT_TRUE(answers(q.hwnd()));
  ::DeleteFileW(hold.c_str());
  ASSERT_TRUE(waitFor([&] { return windowText(time) == L"00:00:01"; }, 20s))
      << quorvel::wideToUtf8(windowText(time));
  EXPECT_NE(encoder.commandLines().find(
                "-rtbufsize 150M -f dshow -i audio=\"@device_cm_{mic}\\wave_{1}\" -f gdigrab"),
            std::string::npos)
      << encoder.commandLines();
  ASSERT_EQ(sendCopyData(q.hwnd(), L"{\"command\":\"capture\"}"), 1);
  ASSERT_TRUE(waitFor([&] { return !::IsWindowVisible(time); }, 20s));
}

TEST_F(Recording, AnEncoderThatCannotWriteEndsTheRecordingWithTheFailureBox) {
  setSetting(L"path", folder.path() + L"\\gone");  // no such folder: the encoder cannot open its file
  Quorvel q;
  ASSERT_TRUE(pickItem(pickers(q.hwnd())[1], kMP4));
  HWND time = childWithText(q.hwnd(), L"00:00:00.00");
  ASSERT_TRUE(time);
  ASSERT_EQ(sendCopyData(q.hwnd(), L"{\"command\":\"capture\"}"), 1);
  // The encoder's own words for it, and no file named: it left none.
  const std::wstring box = takeMessageBox(q.pid(), IDOK, 60s);
  EXPECT_EQ(box.rfind(L"캡쳐가 실패하였습니다.\r\r", 0), 0u) << quorvel::wideToUtf8(box);
  EXPECT_NE(box.find(L"No such file or directory"), std::wstring::npos) << quorvel::wideToUtf8(box);
  EXPECT_EQ(box.find(L"\r", box.find(L"No such file or directory")), std::wstring::npos)
      << "nothing after the cause: " << quorvel::wideToUtf8(box);
  ASSERT_TRUE(
      waitFor([&] { return !::IsWindowVisible(time) && ::IsWindowEnabled(pickers(q.hwnd())[0]); }, 60s));
  EXPECT_EQ(windowText(time), L"00:00:00");
  EXPECT_EQ(folder.files(), std::vector<std::wstring>{});
}

// Fills a folder's disk until at most `room` bytes are left; the filler file's path.
std::wstring fillDisk(const std::wstring& folder, ULONGLONG room) {
  const std::wstring filler = folder + L"\\filler.bin";
  HANDLE f = ::CreateFileW(filler.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return filler;
  const std::vector<char> chunk(65536, 'x');
  ULARGE_INTEGER free{};
  while (::GetDiskFreeSpaceExW(folder.c_str(), &free, nullptr, nullptr) && free.QuadPart > room) {
    DWORD written = 0;
    const auto n = static_cast<DWORD>(std::min<ULONGLONG>(chunk.size(), free.QuadPart - room));
    if (!::WriteFile(f, chunk.data(), n, &written, nullptr) || written == 0) break;
  }
  ::CloseHandle(f);
  return filler;
}

// Recording onto a disk that fills up: the encoder gives up by itself, and instead of a silent
// end the failed-capture box says why, in the encoder's words, and names the file it left.
TEST_F(Recording, AnEncoderThatFillsTheDiskEndsWithTheFailureBox) {
  const char* full = std::getenv("QV_FULL_FOLDER");
  if (!full || !*full) {
    const char* why = std::getenv("QV_HOSTILE_SKIP");
    GTEST_SKIP() << (why && *why ? why : "QV_FULL_FOLDER is not set: scripts/test mounts a small tmpfs");
  }
  const std::wstring small = quorvel::toWide(quorvel::toUtf16(full));
  const std::wstring filler = fillDisk(small, 16 * 1024);
  const std::wstring left = small + L"\\Q-001.mp4";
  struct Cleanup {
    std::wstring a, b;
    ~Cleanup() {
      ::DeleteFileW(a.c_str());
      ::DeleteFileW(b.c_str());
    }
  } cleanup{filler, left};
  ASSERT_EQ(::GetFileAttributesW(left.c_str()), INVALID_FILE_ATTRIBUTES)
      << "the small disk holds no recording";
  setSetting(L"path", small);
  // A picture that takes room: the first frame alone is more than the disk has left.
  PatternWindow pattern(RECT{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)});
  ASSERT_TRUE(pattern.waitShown());
  Quorvel q;
  ASSERT_TRUE(pickItem(pickers(q.hwnd())[1], kMP4));
  HWND time = childWithText(q.hwnd(), L"00:00:00.00");
  ASSERT_TRUE(time);
  ASSERT_EQ(sendCopyData(q.hwnd(), L"{\"command\":\"capture\"}"), 1);
  const std::wstring box = takeMessageBox(q.pid(), IDOK, 60s);
  EXPECT_EQ(box.rfind(L"캡쳐가 실패하였습니다.\r\r", 0), 0u) << quorvel::wideToUtf8(box);
  // The encoder's own words for the cause: Windows' C library says "No space left on device";
  // Wine's turns a full disk into "Invalid argument".
  EXPECT_TRUE(box.find(L"No space left on device") != std::wstring::npos ||
              box.find(L"Invalid argument") != std::wstring::npos)
      << quorvel::wideToUtf8(box);
  EXPECT_EQ(box.find(L"Conversion failed!"), std::wstring::npos) << "the cause, not the verdict";
  EXPECT_NE(box.find(L"\r" + left), std::wstring::npos) << "the file it left: " << quorvel::wideToUtf8(box);
  ASSERT_TRUE(
      waitFor([&] { return !::IsWindowVisible(time) && ::IsWindowEnabled(pickers(q.hwnd())[0]); }, 60s));
}

// A sign-out or shutdown during a recording: the program finishes the file before it answers, so
// that ending it right afterwards, as the system does, leaves a complete recording that plays.
TEST_F(Recording, TheEndOfTheSessionFinishesTheRecordingBeforeTheAnswer) {
  Quorvel q;
  ASSERT_TRUE(pickItem(pickers(q.hwnd())[1], kMP4));
  HWND time = childWithText(q.hwnd(), L"00:00:00.00");
  ASSERT_TRUE(time);
  Quarters quarters(RECT{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)});
  mouseMoveTo(5, 5);
  ASSERT_EQ(sendCopyData(q.hwnd(), L"{\"command\":\"capture\"}"), 1);
  ASSERT_TRUE(
      waitFor([&] { return windowText(time) >= L"00:00:02" && windowText(time) != L"00:00:00.00"; }, 60s))
      << quorvel::wideToUtf8(windowText(time));

  DWORD_PTR answer = 0;
  ASSERT_TRUE(
      ::SendMessageTimeoutW(q.hwnd(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, 60000, &answer))
      << "no answer: something waits for the user";
  EXPECT_EQ(answer, 1u) << "the session may end";
  EXPECT_FALSE(findMessageBox(q.pid())) << "nobody is there to answer a box";
  // Windows confirms the end, and ends whatever still runs once that has been answered.
  ::SendMessageTimeoutW(q.hwnd(), WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_NORMAL, 10000, &answer);
  if (q.process().running()) ::TerminateProcess(q.process().handle.get(), 1);
  ASSERT_NE(q.process().wait(20s), -1);

  ASSERT_EQ(folder.files(), std::vector<std::wstring>{L"Q-001.mp4"});
  const Probe p = probe(encoder.path, folder.path() + L"\\Q-001.mp4");
  EXPECT_TRUE(p.clean) << "every frame decodes";
  EXPECT_NE(p.stream.find("h264"), std::string::npos) << p.stream;
  if (!nativeToolsPresent()) {
    std::cout << "[ SKIPPED  ] the native read-back: Debian's ffprobe is not reachable from Wine here\n";
    return;
  }
  const std::string report = nativeProbe(folder.path() + L"\\Q-001.mp4", scratch.path() + L"\\probe.txt");
  const auto at = report.find("duration="), frames = report.find("nb_read_frames=");
  ASSERT_NE(at, std::string::npos) << report;
  ASSERT_NE(frames, std::string::npos) << report;
  EXPECT_GE(std::stod(report.substr(at + 9)), 1.5) << report;
  EXPECT_GE(std::stoi(report.substr(frames + 15)), 45) << report;
}

// Whether the system keeps the picture of a layered window that lies off the screen, as desktop
// composition does: paint one below the screen and read it back through its own device context.
bool offScreenPicturesKept() {
  HWND w = ::CreateWindowExW(WS_EX_LAYERED | WS_EX_TOOLWINDOW, L"STATIC", L"", WS_POPUP, 0,
                             ::GetSystemMetrics(SM_CYSCREEN) + 1, 16, 16, nullptr, nullptr, nullptr, nullptr);
  ::SetLayeredWindowAttributes(w, 0, 255, LWA_ALPHA);
  ::ShowWindow(w, SW_SHOWNOACTIVATE);
  COLORREF seen = 0;
  {
    quorvel::WindowDc dc(w);
    RECT r{0, 0, 16, 16};
    quorvel::UniqueBrush b(::CreateSolidBrush(RGB(200, 100, 50)));
    ::FillRect(dc.get(), &r, b.get());
    seen = ::GetPixel(dc.get(), 8, 8);
  }
  ::DestroyWindow(w);
  return seen == RGB(200, 100, 50);
}

// A rectangle is painted into the hidden "Virtual_Screen" window, which the encoder records by
// its title: the file has the rectangle's even size and shows what lay there.
TEST_F(Recording, ARectangleIsRecordedThroughTheVirtualScreenAtItsEvenSize) {
  if (!nativeToolsPresent()) GTEST_SKIP() << "Debian's ffprobe is not reachable from Wine here";
  static bool app = false;
  if (!app) {
    quorvel::ui::Application::instance().initialize(::GetModuleHandleW(nullptr));
    app = true;
  }
  const RECT area{101, 80, 101 + 301, 80 + 201};  // odd sizes: 300 x 200 (301 -> 300, 201 -> 200)
  Quarters quarters(area);
  quorvel::WindowDc screen(nullptr);
  quorvel::TRecorder recorder;
  recorder.FFMpeg = encoder.path;
  recorder.Output = folder.path() + L"\\area.mp4";
  int paints = 0;
  recorder.Start(
      [&](HDC canvas, const RECT& r) {
        ++paints;
        ::BitBlt(canvas, 0, 0, r.right - r.left, r.bottom - r.top, screen.get(), r.left, r.top, SRCCOPY);
      },
      [&] { return area; });
  RECT v{};
  ::GetWindowRect(recorder.VirtualScreen(), &v);
  EXPECT_EQ(v.right - v.left, 300);
  EXPECT_EQ(v.bottom - v.top, 200);
  EXPECT_GT(v.top, ::GetSystemMetrics(SM_YVIRTUALSCREEN) + ::GetSystemMetrics(SM_CYVIRTUALSCREEN))
      << "below every monitor";
  ASSERT_TRUE(waitFor([&] { return recorder.RecTime() >= "00:00:02"; }, 60s)) << recorder.RecTime();
  EXPECT_GT(paints, 10) << "painted every 30 ms";
  recorder.Stop();
  ASSERT_TRUE(waitFor([&] { return !recorder.IsRunning(); }, 60s));

  const std::string report = nativeProbe(folder.path() + L"\\area.mp4", scratch.path() + L"\\probe.txt");
  EXPECT_NE(report.find("width=300\n"), std::string::npos) << report;
  EXPECT_NE(report.find("height=200\n"), std::string::npos) << report;
  if (!offScreenPicturesKept()) {
    std::cout << "[ SKIPPED  ] what the frames show: this system keeps no picture of a window off the screen "
                 "(Wine reads window pixels from the display), so the encoder sees black there\n";
    return;
  }
  const auto frame = nativeFrame(folder.path() + L"\\area.mp4", scratch.path() + L"\\frame.raw", "1",
                                 std::size_t{300} * 200 * 4);
  ASSERT_EQ(frame.size(), std::size_t{300} * 200 * 4);
  for (int i = 0; i < 4; ++i) {
    const int x = (i % 2 ? 3 : 1) * 300 / 4, y = (i / 2 ? 3 : 1) * 200 / 4;
    const auto* p = reinterpret_cast<const uint8_t*>(&frame[(static_cast<std::size_t>(y) * 300 + x) * 4]);
    const COLORREF want = Quarters::at(x, y, 301, 201);
    EXPECT_NEAR(p[2], GetRValue(want), 12) << "quarter " << i;
    EXPECT_NEAR(p[1], GetGValue(want), 12) << "quarter " << i;
    EXPECT_NEAR(p[0], GetBValue(want), 12) << "quarter " << i;
  }
}

// Two monitors, the other one left of and above the primary: recording the monitor under the
// pointer there gives the encoder that monitor's offsets, negative ones, and its size.
using TwoMonitorsRecording = OnTwoMonitors<Recording>;

TEST_F(TwoMonitorsRecording, TheSecondaryIsRecordedAtItsOwnPlaceAndSize) {
  const RECT& s = layout.secondary;
  ASSERT_TRUE(s.left < 0 || s.top < 0) << "the other monitor lies left of or above the primary";
  const int w = s.right - s.left, h = s.bottom - s.top;
  ASSERT_TRUE(w % 2 == 0 && h % 2 == 0) << "an even size, which the encoder keeps";
  setSetting(L"area", 0);  // full screen: the monitor under the pointer
  setSetting(L"mouse", 0);
  Quorvel q;
  ASSERT_TRUE(pickItem(pickers(q.hwnd())[1], kMP4));
  HWND time = childWithText(q.hwnd(), L"00:00:00.00");
  ASSERT_TRUE(time);
  // The quarters on the secondary; the primary keeps what it shows, which is none of them.
  Quarters quarters(s);
  const POINT corner{s.left + 3, s.top + 3};  // away from the quarters' middles
  POINT now{};
  ASSERT_TRUE(waitFor([&] {
    mouseMoveTo(corner.x, corner.y);
    return ::GetCursorPos(&now) && now.x == corner.x && now.y == corner.y;
  })) << "the pointer is at ("
      << now.x << ", " << now.y << ")";
  ASSERT_EQ(sendCopyData(q.hwnd(), L"{\"command\":\"capture\"}"), 1);
  ASSERT_TRUE(
      waitFor([&] { return windowText(time) >= L"00:00:02" && windowText(time) != L"00:00:00.00"; }, 60s))
      << "the encoder reports no progress: " << quorvel::wideToUtf8(windowText(time));
  ASSERT_EQ(sendCopyData(q.hwnd(), L"{\"command\":\"capture\"}"), 1);
  ASSERT_TRUE(waitFor([&] { return !::IsWindowVisible(time); }, 60s));
  ASSERT_EQ(folder.files(), std::vector<std::wstring>{L"Q-001.mp4"});

  const Probe p = probe(encoder.path, folder.path() + L"\\Q-001.mp4");
  EXPECT_TRUE(p.clean) << "every frame decodes";
  const std::string size = std::to_string(w) + "x" + std::to_string(h);
  EXPECT_NE(p.stream.find(size), std::string::npos) << p.stream;
  if (!nativeToolsPresent()) {
    std::cout << "[ SKIPPED  ] what the frames show: Debian's ffmpeg is not reachable from Wine here\n";
    return;
  }
  const std::string report = nativeProbe(folder.path() + L"\\Q-001.mp4", scratch.path() + L"\\probe.txt");
  EXPECT_NE(report.find("width=" + std::to_string(w) + "\n"), std::string::npos) << report;
  EXPECT_NE(report.find("height=" + std::to_string(h) + "\n"), std::string::npos) << report;
  // The frames show the secondary: each quarter where it lies on that monitor.
  const auto frame = nativeFrame(folder.path() + L"\\Q-001.mp4", scratch.path() + L"\\frame.raw", "1",
                                 static_cast<std::size_t>(w) * h * 4);
  ASSERT_EQ(frame.size(), static_cast<std::size_t>(w) * h * 4);
  expectQuarters(frame, w, h);
}

}  // namespace
}  // namespace qvtest
