// Console programs run in the background: their lines and their end on this thread in order,
// input written to them, a start failure reported before the end, and no child left running.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness_win.h"
#include "record/ffmpeg_command.h"
#include "record/process_runner_win.h"
#include "support/strings.h"
#include "ui/application_win.h"
#include "support/wide_strings_win.h"

namespace qvtest {
namespace {

using quorvel::ProcessRunner;

void initApplication() {
  static bool done = false;
  if (done) return;
  done = true;
  quorvel::ui::Application::instance().initialize(::GetModuleHandleW(nullptr));
}

// What a runner delivered, in order: "line", "~unfinished", "failed: ...", "end <code>".
struct Recorded {
  std::vector<std::string> events;
  bool offThread = false;
  const DWORD thread = ::GetCurrentThreadId();
  ProcessRunner::Handlers handlers() {
    ProcessRunner::Handlers h;
    h.line = [this](const std::wstring& line, bool finished) {
      std::string e(finished ? "" : "~");
      e += quorvel::wideToUtf8(line);
      note(std::move(e));
    };
    h.startFailed = [this](const std::string& message) { note("failed: " + message); };
    h.ended = [this](DWORD code) { note("end " + std::to_string(static_cast<int>(code))); };
    return h;
  }
  void note(std::string e) {
    offThread |= ::GetCurrentThreadId() != thread;
    events.push_back(std::move(e));
  }
  bool has(const std::string& e) const { return std::find(events.begin(), events.end(), e) != events.end(); }
  std::vector<std::string> finishedLines() const {
    std::vector<std::string> out;
    for (const auto& e : events)
      if (e[0] != '~' && e.rfind("end ", 0) != 0) out.push_back(e);
    return out;
  }
};

std::wstring child(const wchar_t* mode) {
  return L"\"" + programPath(L"qv_child.exe") + L"\" " + mode;
}

bool processEnds(DWORD pid, std::chrono::milliseconds deadline) {
  quorvel::UniqueHandle h(::OpenProcess(SYNCHRONIZE, FALSE, pid));
  if (!h) return true;  // already gone
  return ::WaitForSingleObject(h.get(), static_cast<DWORD>(deadline.count())) == WAIT_OBJECT_0;
}

TEST(ProcessRunner, LinesInputAndTheEndArriveInOrderOnTheUserInterfaceThread) {
  initApplication();
  Recorded r;
  ProcessRunner runner(r.handlers());
  ASSERT_TRUE(runner.start(child(L"lines")));
  EXPECT_TRUE(runner.running());
  // The unfinished line is reported before its end arrives.
  ASSERT_TRUE(waitFor([&] { return r.has("~tail"); })) << ::testing::PrintToString(r.events);
  EXPECT_FALSE(r.has("tail"));
  ASSERT_TRUE(runner.write("q"));
  ASSERT_TRUE(waitFor([&] { return !runner.running(); }));
  EXPECT_EQ(r.finishedLines(), (std::vector<std::string>{"one", "two", "three", "tail", "bye"}));
  EXPECT_EQ(r.events.back(), "end 7") << "the end comes after every line";
  EXPECT_FALSE(r.offThread);
  EXPECT_FALSE(runner.write("q")) << "nothing is written after the end";
}

TEST(ProcessRunner, AStartFailureIsReportedBeforeTheEnd) {
  initApplication();
  Recorded r;
  ProcessRunner runner(r.handlers());
  EXPECT_FALSE(runner.start(L"\"C:\\no such folder\\ffmpeg.exe\" -version"));
  ASSERT_TRUE(waitFor([&] { return !runner.running(); }));
  ASSERT_EQ(r.events.size(), 2u) << ::testing::PrintToString(r.events);
  EXPECT_EQ(r.events[0].rfind("failed: ", 0), 0u);
  EXPECT_GT(r.events[0].size(), std::string("failed: ").size()) << "with the system's reason";
  EXPECT_EQ(r.events[1], "end -1");
}

TEST(ProcessRunner, NoChildOutlivesItsRunnerOrItsProgram) {
  initApplication();
  DWORD pid = 0;
  {
    Recorded r;
    ProcessRunner runner(r.handlers());
    ASSERT_TRUE(runner.start(child(L"forever")));
    ASSERT_TRUE(waitFor([&] { return r.has("ready"); }));
    pid = runner.processId();
  }  // freed while the child runs
  EXPECT_TRUE(processEnds(pid, 5s)) << "the runner's end ends its child";

  // A program that is ended abruptly while its runner's child runs leaves no child behind.
  Recorded r;
  ProcessRunner parent(r.handlers());
  ASSERT_TRUE(parent.start(child(L"parent")));
  std::string line;
  ASSERT_TRUE(waitFor([&] {
    for (const auto& e : r.events)
      if (e.rfind("child ", 0) == 0) line = e;
    return !line.empty();
  }));
  const DWORD grandchild = static_cast<DWORD>(std::stoul(line.substr(6)));
  quorvel::UniqueHandle p(::OpenProcess(PROCESS_TERMINATE, FALSE, parent.processId()));
  ASSERT_TRUE(p);
  ASSERT_TRUE(::TerminateProcess(p.get(), 9));
  EXPECT_TRUE(processEnds(grandchild, 5s));
}

// The real encoder, run with the recorder's own command line for a whole monitor: its progress
// lines carry the elapsed time, "q" on its input ends it, and the file it leaves is complete.
TEST(ProcessRunner, TheEncoderRecordsTheMonitorAndFinishesTheFileOnQ) {
  const std::wstring ffmpeg = testFolder() + L"encoder\\ffmpeg.exe";
  if (::GetFileAttributesW(ffmpeg.c_str()) == INVALID_FILE_ATTRIBUTES)
    GTEST_SKIP() << "no ffmpeg.exe in the build's encoder folder: scripts/setup fetches it";
  initApplication();
  TempFolder folder;
  quorvel::RecordingRequest request;
  request.width = 320;
  request.height = 240;
  request.output = quorvel::fromWide(folder.path() + L"\\Q-001.mp4");
  Recorded r;
  std::string lastTime;
  ProcessRunner::Handlers h = r.handlers();
  h.line = [&](const std::wstring& line, bool) {
    if (auto t = quorvel::progressTime(quorvel::wideToUtf8(line)); t && *t != "N/A") lastTime = *t;
  };
  ProcessRunner encoder(h);
  ASSERT_TRUE(encoder.start(quorvel::toWide(quorvel::ffmpegCommandLine(quorvel::fromWide(ffmpeg), request))));
  ASSERT_TRUE(waitFor([&] { return lastTime >= "00:00:01"; }, 60s)) << "progress: " << lastTime;
  ASSERT_TRUE(encoder.write("q"));
  ASSERT_TRUE(waitFor([&] { return !encoder.running(); }, 60s));
  EXPECT_EQ(r.events.back(), "end 0");

  // Read back by the encoder as a decoder: every frame decodes, and the stream is what was asked.
  Recorded check;
  std::vector<std::string> lines;
  ProcessRunner::Handlers c = check.handlers();
  c.line = [&](const std::wstring& line, bool finished) {
    if (finished) lines.push_back(quorvel::wideToUtf8(line));
  };
  ProcessRunner probe(c);
  ASSERT_TRUE(
      probe.start(L"\"" + ffmpeg + L"\" -hide_banner -i \"" + folder.path() + L"\\Q-001.mp4\" -f null -"));
  ASSERT_TRUE(waitFor([&] { return !probe.running(); }, 60s));
  EXPECT_EQ(check.events.back(), "end 0");
  bool stream = false;
  for (const auto& l : lines)
    stream |= l.find("h264") != std::string::npos && l.find("yuv420p") != std::string::npos &&
              l.find("320x240") != std::string::npos;
  EXPECT_TRUE(stream) << ::testing::PrintToString(lines);
}

}  // namespace
}  // namespace qvtest
