// qvctl: what it sends, what it prints, and its exit codes as shells read them.
#include <gtest/gtest.h>

#include <string>

#include "harness_win.h"
#include "qvctl_run_win.h"

namespace qvtest {
namespace {

// A window of the instance's class in this test program that answers as it is told, so that
// every answer qvctl can get is at hand.
class StandInInstance {
 public:
  // The window's extra bytes hold `this`; wndProc finds no object in them until SetWindowLongPtrW
  // has run and passes those messages to DefWindowProcW.
  explicit StandInInstance(LRESULT copyDataAnswer) {
    HINSTANCE inst = ::GetModuleHandleW(nullptr);
    registerWindowClass(L"TFrmQuorvel", &StandInInstance::wndProc, sizeof(void*));
    hwnd_ = ::CreateWindowExW(0, L"TFrmQuorvel", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, inst, nullptr);
    ::SetWindowLongPtrW(hwnd_, 0, reinterpret_cast<LONG_PTR>(this));
    answer_ = copyDataAnswer;
  }
  ~StandInInstance() { ::DestroyWindow(hwnd_); }
  HWND hwnd() const { return hwnd_; }
  std::wstring lastCopyData;
  WPARAM lastUser = 0;

 private:
  static LRESULT CALLBACK wndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    auto* self = reinterpret_cast<StandInInstance*>(::GetWindowLongPtrW(hwnd, 0));
    // The copy-data text is read up to its terminating null; the set answer is returned only for
    // dwData 1, and 0 for any other.
    if (self && msg == WM_COPYDATA) {
      const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lp);
      self->lastCopyData.assign(static_cast<const wchar_t*>(cds->lpData));
      return cds->dwData == 1 ? self->answer_ : 0;
    }
    // WM_USER is answered 0 and only its wParam is kept, which tells show from quit.
    if (self && msg == WM_USER) {
      self->lastUser = wp;
      return 0;
    }
    return ::DefWindowProcW(hwnd, msg, wp, lp);
  }
  HWND hwnd_ = nullptr;
  LRESULT answer_ = 0;
};

QvctlRun qvctl(const std::wstring& args) {
  return runQvctl(args);
}

class Qvctl : public ::testing::Test {
 protected:
  void SetUp() override { endAllInstances(); }
};

// Each row: capture and about exit 0 when answered 1 and 1 when answered 0, printing the answer
// either way; show and quit arrive as WM_USER 1 and 2.
TEST_F(Qvctl, ExitCodesFollowTheShellsConvention) {
  struct Row {
    const wchar_t* args;
    LRESULT answer;  // what the instance answers a copy-data command
    int exitCode;
    const char* printed;
    WPARAM user;  // the WM_USER code it receives, 0 for none
  } rows[] = {
      {L"capture", 1, 0, "1", 0},
      {L"capture", 0, 1, "0", 0},
      {L"about", 1, 0, "1", 0},
      {L"about", 0, 1, "0", 0},
      {L"show", 0, 0, "0", 1},
      {L"quit", 0, 0, "0", 2},
      {L"--timing capture", 1, 0, "1", 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string(r.args, r.args + wcslen(r.args)) + " answered " + std::to_string(r.answer));
    StandInInstance instance(r.answer);
    const QvctlRun run = qvctl(r.args);
    EXPECT_EQ(run.exitCode, r.exitCode);
    EXPECT_EQ(firstLine(run.out), r.printed) << "the answer is still printed";
    EXPECT_EQ(instance.lastUser, r.user);
    if (r.user == 0) {
      // The command word is what follows the last space; with no space rfind gives npos and npos +
      // 1 is 0, so "capture" stays whole and "--timing capture" gives "capture".
      const std::wstring word = std::wstring(r.args).substr(std::wstring(r.args).rfind(L' ') + 1);
      EXPECT_EQ(instance.lastCopyData, L"{\"command\":\"" + word + L"\"}");
    }
  }
}

TEST_F(Qvctl, NoInstanceIsTwoForEveryCommand) {
  ASSERT_EQ(mainWindow(), nullptr);
  for (const wchar_t* command : {L"capture", L"about", L"show", L"quit"}) {
    const QvctlRun run = qvctl(command);
    EXPECT_EQ(run.exitCode, 2) << std::string(command, command + wcslen(command));
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("not running"), std::string::npos);
  }
}

TEST_F(Qvctl, CaptureOfTheRealInstanceSucceedsForTheShell) {
  TempFolder folder;
  // The save folder, sound and pointer settings are written before Quorvel starts, so its first
  // capture lands in the empty folder as Q-001.png.
  clearSettings();
  setSetting(L"path", folder.path());
  setSetting(L"sound", 1);
  setSetting(L"mouse", 0);
  Quorvel q;
  const QvctlRun run = qvctl(L"capture");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(firstLine(run.out), "1");
  EXPECT_EQ(folder.files(), std::vector<std::wstring>{L"Q-001.png"});
  const QvctlRun quit = qvctl(L"quit");
  EXPECT_EQ(quit.exitCode, 0);
  // A non-negative result from wait means the instance's process ended after quit.
  EXPECT_GE(q.process().wait(), 0) << "quit ended the instance";
}

}  // namespace
}  // namespace qvtest
