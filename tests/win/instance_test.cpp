// One instance per user, and how other starts hand their request over to it.
#include <gtest/gtest.h>

#include <windows.h>

#include <shellapi.h>

#include <string>
#include <vector>

#include "harness_win.h"

namespace qvtest {
namespace {

// Each test starts from cleared settings, and no instance is left running for the next test.
class Instance : public ::testing::Test {
 protected:
  void SetUp() override { clearSettings(); }
  void TearDown() override { endAllInstances(); }
};

// The close box hides the window; the first test shows that the process keeps running.
void hideByCloseBox(HWND hwnd) {
  ::SendMessageW(hwnd, WM_CLOSE, 0, 0);
  ASSERT_TRUE(waitFor([&] { return !::IsWindowVisible(hwnd); }));
}

TEST_F(Instance, SecondStartShowsTheFirstAndEnds) {
  Quorvel first;
  ASSERT_TRUE(first.hwnd());
  hideByCloseBox(first.hwnd());
  EXPECT_TRUE(first.process().running()) << "the close box only hides";

  Process second = startProcess(programPath(L"quorvel.exe"), L"");
  // A start that finds an instance hands over and exits with 0.
  EXPECT_EQ(second.wait(), 0);
  EXPECT_TRUE(waitFor([&] { return ::IsWindowVisible(first.hwnd()); })) << "the first instance shows itself";
  // The main window is still the first instance's, so the second start made none of its own.
  EXPECT_EQ(mainWindow(), first.hwnd());
  EXPECT_TRUE(first.process().running());
}

// Counts top-level windows whose class name equals cls. EnumWindows is synchronous, so the stack
// struct reached through LPARAM outlives every callback.
int windowsOfClass(const wchar_t* cls) {
  struct Count {
    const wchar_t* cls;
    int n = 0;
  } count{cls};
  ::EnumWindows(
      [](HWND h, LPARAM lp) {
        auto* c = reinterpret_cast<Count*>(lp);
        if (classNameOf(h) == c->cls) ++c->n;
        // Returning TRUE keeps the enumeration going over all windows.
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&count));
  return count.n;
}

TEST_F(Instance, ManyStartsAtTheSameMomentLeaveExactlyOne) {
  // Started together, as autostart and the user's clicks may: all made first, then let go at once.
  constexpr int kStarts = 8;
  std::vector<Process> starts;
  std::vector<quorvel::UniqueHandle> threads;
  for (int i = 0; i < kStarts; ++i) {
    const std::wstring exe = programPath(L"quorvel.exe");
    // The path is quoted so spaces survive, and odd i adds /start. Starts 1, 3, 5 and 7 use the
    // switch, so both kinds race.
    std::wstring cmd = L"\"" + exe + L"\"" + (i % 2 ? L" /start" : L"");
    auto si = quorvel::sizedStruct<STARTUPINFOW>();
    PROCESS_INFORMATION pi{};
    // CREATE_SUSPENDED makes every process exist before any of them runs its first instruction.
    ASSERT_TRUE(::CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                                 nullptr, &si, &pi));
    // The process handle is owned here, and the thread handle is kept only to resume it.
    starts.push_back({quorvel::UniqueHandle(pi.hProcess), pi.dwProcessId});
    threads.emplace_back(pi.hThread);
  }
  // All eight are resumed back to back, so they compete for the single-instance check together.
  for (auto& t : threads) ::ResumeThread(t.get());

  const auto ended = [&] {
    int n = 0;
    for (const Process& p : starts) n += !p.running();
    return n;
  };
  // Waits for exactly 7 to end; if all 8 ended, this condition never holds and the wait times out.
  ASSERT_TRUE(waitFor([&] { return ended() == kStarts - 1; }, 120s))
      << ended() << " of " << kStarts << " ended";
  const Process* instance = nullptr;
  for (Process& p : starts) {
    if (p.running())
      instance = &p;
    else
      EXPECT_EQ(p.wait(), 0) << "a start that handed over ends normally";
  }
  ASSERT_NE(instance, nullptr);
  ASSERT_TRUE(waitFor([&] { return mainWindow() != nullptr; }));
  DWORD pid = 0;
  ::GetWindowThreadProcessId(mainWindow(), &pid);
  // The survivor must be the process that owns the main window.
  EXPECT_EQ(pid, instance->pid) << "the one left runs the main window";
  EXPECT_EQ(windowsOfClass(L"TFrmQuorvel"), 1);
}

TEST_F(Instance, StartSwitchWhileRunningTouchesNothing) {
  Quorvel first;
  hideByCloseBox(first.hwnd());
  Process second = startProcess(programPath(L"quorvel.exe"), L"/start");
  EXPECT_EQ(second.wait(), 0);
  // Give a wrongly sent show request the time to arrive: a round trip through the window.
  ::SendMessageTimeoutW(first.hwnd(), WM_NULL, 0, 0, SMTO_NORMAL, 5000, nullptr);
  EXPECT_FALSE(::IsWindowVisible(first.hwnd()));
  EXPECT_TRUE(first.process().running());
}

TEST_F(Instance, StartSwitchStartsHidden) {
  // With /start the window stays hidden, so the test must not wait for it to show.
  Quorvel q(L"/start", /*waitVisible=*/false);
  ASSERT_TRUE(q.hwnd());
  EXPECT_FALSE(::IsWindowVisible(q.hwnd()));
  // WM_USER 1 brings it up once the tray icon exists.
  ::SendMessageW(q.hwnd(), WM_USER, 1, 0);
  EXPECT_TRUE(waitFor([&] { return ::IsWindowVisible(q.hwnd()); }));
}

TEST_F(Instance, UninstWithoutInstanceEndsAtOnceAndStartsNothing) {
  ASSERT_EQ(mainWindow(), nullptr);
  Process p = startProcess(programPath(L"quorvel.exe"), L"/uninst");
  // The 3s limit checks that /uninst returns promptly when there is nothing to end.
  EXPECT_EQ(p.wait(3s), 0);
  EXPECT_EQ(mainWindow(), nullptr);
}

TEST_F(Instance, UninstEndsTheRunningInstance) {
  Quorvel q;
  Process p = startProcess(programPath(L"quorvel.exe"), L"/uninst");
  EXPECT_EQ(p.wait(), 0);
  // Only an ended process is checked here; any exit code of zero or above passes.
  EXPECT_GE(q.process().wait(), 0) << "the instance ended";
  EXPECT_EQ(mainWindow(), nullptr);
}

TEST_F(Instance, InstWritesTheRunValueWithTheQuotedPath) {
  HKEY run = nullptr;
  // Opens the per-user Run key, creating it if needed; UniqueHkey closes it.
  ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", 0,
                              nullptr, 0, KEY_ALL_ACCESS, nullptr, &run, nullptr),
            ERROR_SUCCESS);
  quorvel::UniqueHkey key(run);
  ::RegDeleteValueW(run, L"Quorvel");
  {
    Quorvel q(L"/inst");
    wchar_t data[1024] = {};
    DWORD size = sizeof(data), type = 0;
    ASSERT_EQ(::RegQueryValueExW(run, L"Quorvel", nullptr, &type, reinterpret_cast<BYTE*>(data), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    wchar_t full[MAX_PATH];
    ::GetFullPathNameW(programPath(L"quorvel.exe").c_str(), MAX_PATH, full, nullptr);
    // Expected form: the quoted full path followed by " /start".
    EXPECT_EQ(std::wstring(data), L"\"" + std::wstring(full) + L"\" /start");
  }
  ::RegDeleteValueW(run, L"Quorvel");
}

TEST_F(Instance, CommandsEndTheInstanceOnlyThroughTheGate) {
  Quorvel q;
  // WM_USER with another code is ignored; WM_USER 2 ends the program.
  EXPECT_EQ(::SendMessageW(q.hwnd(), WM_USER, 7, 0), 0);
  EXPECT_TRUE(q.process().running());
  EXPECT_EQ(::SendMessageW(q.hwnd(), WM_USER, 2, 0), 0);
  EXPECT_GE(q.process().wait(), 0);
}

TEST_F(Instance, EndOfSessionEndsTheProgramAndAnswersYes) {
  Quorvel q;
  // WM_QUERYENDSESSION answers 1, allowing the session to end, and the program still exits.
  EXPECT_EQ(::SendMessageW(q.hwnd(), WM_QUERYENDSESSION, 0, 0), 1);
  EXPECT_GE(q.process().wait(), 0);
}

}  // namespace
}  // namespace qvtest

namespace qvtest {
namespace {

// This is the message through which the tray window gets the icon's notifications.
constexpr UINT kTrayCallback = WM_APP + 1;

// The icon speaks the shell's current protocol (the event in lParam's low word, the point in
// wParam): a click (NIN_SELECT) and Enter or Space on it (NIN_KEYSELECT) show the hidden window,
// also after the taskbar was made again; a right click or the menu key (WM_CONTEXTMENU) opens the
// menu at the point the shell gives.
TEST(Tray, TheIconAnswersTheMouseAndTheKeyboardInTheCurrentProtocol) {
  clearSettings();
  Quorvel q;
  HWND tray = windowOfClass(q.pid(), L"QuorvelNotifyIcon");
  ASSERT_TRUE(tray);
  // The same string yields the same message id in every process, so this matches the id the
  // program registered.
  const UINT taskbarCreated = ::RegisterWindowMessageW(L"TaskbarCreated");
  const struct {
    const char* name;
    UINT event;
    bool taskbarMadeAgain;
  } rows[] = {{"click", NIN_SELECT, false},
              {"Enter", NIN_KEYSELECT, false},
              {"Enter, new taskbar", NIN_KEYSELECT, true}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    // Sending TaskbarCreated before hiding checks that the icon still answers once it is added
    // again.
    if (r.taskbarMadeAgain) ::SendMessageW(tray, taskbarCreated, 0, 0);
    ::SendMessageW(q.hwnd(), WM_CLOSE, 0, 0);
    ASSERT_TRUE(waitFor([&] { return !::IsWindowVisible(q.hwnd()); }));
    ::SendMessageW(tray, kTrayCallback, MAKEWPARAM(300, 300), MAKELPARAM(r.event, 1));
    EXPECT_TRUE(waitFor([&] { return ::IsWindowVisible(q.hwnd()); }));
  }
  ::PostMessageW(tray, kTrayCallback, MAKEWPARAM(300, 300), MAKELPARAM(WM_CONTEXTMENU, 1));
  HWND menu = nullptr;
  // #32768 is the system class of popup menus.
  ASSERT_TRUE(waitFor([&] { return (menu = ::FindWindowW(L"#32768", nullptr)) && ::IsWindowVisible(menu); }));
  RECT r;
  ::GetWindowRect(menu, &r);
  EXPECT_TRUE(r.left == 300 && r.top == 300) << "at the shell's point: " << r.left << "," << r.top;
  ::PostMessageW(menu, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_TRUE(waitFor([] {
    HWND m = ::FindWindowW(L"#32768", nullptr);
    return !m || !::IsWindowVisible(m);
  }));
  EXPECT_TRUE(q.process().running());
}

TEST(Tray, QuitAsksFirstAndNoKeepsTheProgram) {
  clearSettings();
  setSetting(L"language", std::wstring(L"ko"));
  Quorvel q;
  ASSERT_TRUE(chooseFromTrayMenu(q.pid(), {12}));  // 종료하기
  // The quit confirmation is answered No, so the process must stay alive.
  EXPECT_EQ(takeMessageBox(q.pid(), IDNO), L"정말 종료하시겠습니까?");
  ::SendMessageTimeoutW(q.hwnd(), WM_NULL, 0, 0, SMTO_NORMAL, 5000, nullptr);
  EXPECT_TRUE(q.process().running());
  ASSERT_TRUE(chooseFromTrayMenu(q.pid(), {12}));
  EXPECT_EQ(takeMessageBox(q.pid(), IDYES), L"정말 종료하시겠습니까?");
  EXPECT_GE(q.process().wait(), 0) << "Yes ends the program";
}

}  // namespace
}  // namespace qvtest
