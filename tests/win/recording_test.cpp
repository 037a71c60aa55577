// Recording to MP4 with the real encoder beside the program: one trigger starts, the next stops,
// the recording card counts the time meanwhile, and the file is complete.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness_win.h"
#include "record/process_runner_win.h"
#include "support/strings.h"
#include "ui/application_win.h"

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
};

TEST_F(Recording, TriggerStartsTriggerStopsAndTheFileIsComplete) {
  Quorvel q;
  const auto combos = pickers(q.hwnd());
  ASSERT_TRUE(pickItem(combos[1], kMP4));
  HWND time = childWithText(q.hwnd(), L"00:00:00.00");
  ASSERT_TRUE(time);
  EXPECT_FALSE(::IsWindowVisible(time)) << "the recording card shows only while recording";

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

}  // namespace
}  // namespace qvtest
