/*
 * Drives the program under test from outside for the Windows tests: it synthesises mouse and
 * keyboard input with SendInput, finds and reads windows, menus and message boxes, and starts,
 * watches and ends processes. Settings go to one registry key under HKEY_CURRENT_USER before a
 * start, so each test fixes the program's starting state. waitFor is the shared loop: most helpers
 * poll a condition through it while pumping this thread's messages, so windows owned by the test
 * thread keep answering. Screen grabs, clipboard reads and WIC decoding all produce Image values,
 * which PatternWindow's position-dependent colours let tests compare pixel by pixel.
 */
#include "harness_win.h"

#include "support/com_scope_win.h"
#include "support/dib_info_win.h"
#include "support/find_handle_win.h"
#include "support/process_information_win.h"

#include <oleacc.h>
#include <shellapi.h>
#include <tlhelp32.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace qvtest {

using quorvel::UniqueHandle;
using quorvel::UniqueHkey;

namespace {
// Registry key under HKEY_CURRENT_USER that every setting helper reads or writes; clearSettings
// deletes the whole tree.
constexpr wchar_t kSettingsKey[] = L"Software\\Brevisco\\Quorvel";

// Every program the tests start asks its update service on this machine only, at a port where
// nothing answers (its checks fail and retry quietly), unless a test serves one itself.
const bool kLocalUpdateService = [] {
  // The 8-character buffer only has to tell whether the variable exists: GetEnvironmentVariableW
  // returns 0 when it is missing, and returns the needed size for a longer value, so an existing
  // value is kept.
  wchar_t value[8];
  if (::GetEnvironmentVariableW(L"QUORVEL_UPDATE_URL", value, 8) == 0)
    ::SetEnvironmentVariableW(L"QUORVEL_UPDATE_URL", L"http://127.0.0.1:9/api.init.php");
  // The value itself is never read; initialising it runs the lambda once, before any test starts a
  // process, and started processes inherit this environment.
  return true;
}();

// Opens the key, creating it if absent; the handle closes when the returned UniqueHkey dies, so
// each setter opens and closes it once.
UniqueHkey openSettings() {
  HKEY key = nullptr;
  ::RegCreateKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  return UniqueHkey(key);
}

}  // namespace

// Polls `done` until it is true or the deadline passes. Between checks it drains this thread's
// queue, then sleeps up to 10 ms or until input arrives, so with no input a 3 s deadline gives
// about 300 checks.
bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  for (;;) {
    if (done()) return true;
    // One last check past the deadline, so a condition met during the final sleep still counts.
    if (std::chrono::steady_clock::now() > end) return done();
    // Keep this thread's own windows answering while we wait.
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
}

namespace {
// The normalised coordinate (0 ... 65535) of pixel `offset` of a `size`-pixel span: the smallest
// one that leads back to that pixel whether the system scales by size / 65536 or by
// (size - 1) / 65535 and drops the fraction (a rounded one lands a pixel short on some widths).
LONG normalised(int offset, int size) {
  // A span of one pixel or less has nothing to scale, and the (size - 1) form would divide by
  // zero.
  if (size <= 1) return 0;
  // Both are ceiling divisions. Offset 100 of 1920: a = ceil(6553600 / 1920) = 3414, b =
  // ceil(6553500 / 1919) = 3416; 3416 maps back to 100 under both truncating scalings.
  const long long a = (offset * 65536LL + size - 1) / size, b = (offset * 65535LL + size - 2) / (size - 1);
  // Offsets at or past the far edge clamp to 65535, the top of the normalised range.
  return static_cast<LONG>(std::min(65535LL, std::max(a, b)));
}
// An absolute mouse event at a screen point: 0 ... 65535 over the virtual screen.
INPUT mouseAt(int x, int y, DWORD flags) {
  // The virtual-screen origin is negative when a monitor lies left of or above the primary, so the
  // point is taken relative to it first.
  const int left = ::GetSystemMetrics(SM_XVIRTUALSCREEN), top = ::GetSystemMetrics(SM_YVIRTUALSCREEN);
  const int width = ::GetSystemMetrics(SM_CXVIRTUALSCREEN), height = ::GetSystemMetrics(SM_CYVIRTUALSCREEN);
  INPUT in{};
  in.type = INPUT_MOUSE;
  in.mi.dx = normalised(x - left, width);
  in.mi.dy = normalised(y - top, height);
  // MOVE with ABSOLUTE makes dx/dy a position rather than a delta; VIRTUALDESK spreads the range
  // over all monitors, matching the metrics above.
  in.mi.dwFlags = flags | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_VIRTUALDESK;
  return in;
}
// Where the last mouseMoveTo put the pointer. Wine may take the position of a button event from
// the display's own pointer, which does not always follow SendInput's moves, and may even move
// the pointer back there: every button event carries this point again.
POINT lastMouse{0, 0};
}  // namespace

// Recorded before sending so mouseButton can send this point again.
void mouseMoveTo(int x, int y) {
  lastMouse = {x, y};
  INPUT in = mouseAt(x, y, 0);
  ::SendInput(1, &in, sizeof(in));
}

void mouseButton(int button, bool down) {
  // Rows are buttons 0, 1, 2 (left, right, middle); column 0 is release, column 1 press.
  static constexpr DWORD kFlags[3][2] = {{MOUSEEVENTF_LEFTUP, MOUSEEVENTF_LEFTDOWN},
                                         {MOUSEEVENTF_RIGHTUP, MOUSEEVENTF_RIGHTDOWN},
                                         {MOUSEEVENTF_MIDDLEUP, MOUSEEVENTF_MIDDLEDOWN}};
  // mouseAt always adds a move, so the button event also puts the pointer back at lastMouse.
  INPUT in = mouseAt(lastMouse.x, lastMouse.y, kFlags[button][down ? 1 : 0]);
  ::SendInput(1, &in, sizeof(in));
}

// Press and release in one SendInput batch, so no other input can fall between them.
void pressKey(WORD virtualKey) {
  INPUT in[2] = {};
  in[0].type = in[1].type = INPUT_KEYBOARD;
  in[0].ki.wVk = in[1].ki.wVk = virtualKey;
  in[1].ki.dwFlags = KEYEVENTF_KEYUP;
  ::SendInput(2, in, sizeof(INPUT));
}

// Sends only the press or only the release, for holding a key across other input; the caller sends
// the matching release.
void keyEvent(WORD virtualKey, bool down) {
  INPUT in = {};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = virtualKey;
  in.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
  ::SendInput(1, &in, sizeof(INPUT));
}

// Modifier down, key down, key up, modifier up in one batch; (VK_SHIFT, VK_TAB) gives the
// Shift+Tab that tabWalk uses to walk backwards.
void pressWith(WORD modifier, WORD key) {
  INPUT in[4] = {};
  for (INPUT& i : in) i.type = INPUT_KEYBOARD;
  in[0].ki.wVk = in[3].ki.wVk = modifier;
  in[1].ki.wVk = in[2].ki.wVk = key;
  in[2].ki.dwFlags = in[3].ki.dwFlags = KEYEVENTF_KEYUP;
  ::SendInput(4, in, sizeof(INPUT));
}

// Asks the GUI thread that owns h for its focus, so it works for another process's window; null
// when the info can't be read or nothing has focus.
HWND focusOf(HWND h) {
  auto info = quorvel::sizedStruct<GUITHREADINFO>();
  if (!::GetGUIThreadInfo(::GetWindowThreadProcessId(h, nullptr), &info)) return nullptr;
  return info.hwndFocus;
}

// SetForegroundWindow may be refused, so the result is whether h actually became foreground within
// the default deadline.
bool bringToForeground(HWND h) {
  ::SetForegroundWindow(h);
  return waitFor([&] { return ::GetForegroundWindow() == h; });
}

// Presses Tab or Shift+Tab `presses` times and records the focused window after each, waiting up
// to 3 s per press for the focus to move.
std::vector<HWND> tabWalk(HWND window, int presses, bool backwards) {
  std::vector<HWND> visited;
  HWND before = focusOf(window);
  for (int i = 0; i < presses; ++i) {
    if (backwards)
      pressWith(VK_SHIFT, VK_TAB);
    else
      pressKey(VK_TAB);
    HWND now = before;
    // A walk over a single stop stays where it is: the deadline tells it apart.
    waitFor([&] { return (now = focusOf(window)) != before; }, 3s);
    // When focus never moved, `now` is still the previous stop, so a single-stop walk records the
    // same window at a cost of 3 s per press.
    visited.push_back(now);
    before = now;
  }
  return visited;
}

// True when `walk` visits `stops` in cycle order starting just after `start`, one full round.
// Stops A B C from B: forward must be C A B, backward A C B.
bool goesRound(const std::vector<HWND>& stops, HWND start, const std::vector<HWND>& walk, bool backwards) {
  const auto at = std::find(stops.begin(), stops.end(), start);
  // A start not among the stops, or a walk longer or shorter than one round, fails at once.
  if (at == stops.end() || walk.size() != stops.size()) return false;
  const std::size_t n = stops.size();
  std::size_t i = static_cast<std::size_t>(at - stops.begin());
  for (HWND h : walk) {
    // Adding n - 1 instead of subtracting 1 keeps the unsigned index from going below zero.
    i = backwards ? (i + n - 1) % n : (i + 1) % n;
    if (h != stops[i]) return false;
  }
  return true;
}

// Handle printed with %p, then class and quoted text, for failure messages.
std::wstring describeWindow(HWND h) {
  wchar_t text[64];
  std::swprintf(text, 64, L"%p", static_cast<void*>(h));
  return std::wstring(text) + L" (" + classNameOf(h) + L" \"" + windowText(h) + L"\")";
}

std::wstring describeWindows(const std::vector<HWND>& windows) {
  std::wstring all;
  for (HWND h : windows) all += describeWindow(h) + L" ";
  return all;
}

// Reads the MSAA name and role of h's client area inside its own COM scope; whatever can't be read
// keeps AccessibleInfo's defaults.
AccessibleInfo accessibleInfo(HWND h) {
  const quorvel::ComScope com;
  AccessibleInfo info;
  IAccessible* object = nullptr;
  if (FAILED(::AccessibleObjectFromWindow(h, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                          reinterpret_cast<void**>(&object))) ||
      !object)
    return info;
  VARIANT self;
  ::VariantInit(&self);
  // CHILDID_SELF in a VT_I4 variant asks about the object itself rather than a child.
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  BSTR name = nullptr;
  if (SUCCEEDED(object->get_accName(self, &name)) && name) {
    // Copies by SysStringLen, keeping any embedded null, then frees the BSTR, which the caller
    // owns.
    info.name.assign(name, ::SysStringLen(name));
    ::SysFreeString(name);
  }
  VARIANT role;
  ::VariantInit(&role);
  // Only an integer role is taken; a string role is freed by VariantClear.
  if (SUCCEEDED(object->get_accRole(self, &role)) && role.vt == VT_I4) info.role = role.lVal;
  ::VariantClear(&role);
  // Released here, while `com` still keeps COM initialised.
  object->Release();
  return info;
}

// Each UTF-16 unit goes as a Unicode press and release, independent of keyboard layout; a
// character outside the BMP is sent as its two surrogates in turn.
void typeText(const std::wstring& text) {
  for (wchar_t c : text) {
    INPUT in[2] = {};
    in[0].type = in[1].type = INPUT_KEYBOARD;
    in[0].ki.wScan = in[1].ki.wScan = c;
    in[0].ki.dwFlags = KEYEVENTF_UNICODE;
    in[1].ki.dwFlags = KEYEVENTF_UNICODE | KEYEVENTF_KEYUP;
    ::SendInput(2, in, sizeof(INPUT));
  }
}

std::wstring testFolder() {
  wchar_t path[MAX_PATH];
  const DWORD n = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring s(path, n);
  // Keeps the trailing separator; with no separator npos + 1 wraps to 0 and the folder is empty.
  return s.substr(0, s.find_last_of(L"\\/") + 1);
}

std::wstring programPath(const wchar_t* name) {
  return testFolder() + name;
}

// Fresh folder named from the process id and a per-process counter, e.g. qvtest-4242-0 then
// qvtest-4242-1, so folders of one run or of parallel runs differ.
TempFolder::TempFolder() {
  wchar_t temp[MAX_PATH];
  ::GetTempPathW(MAX_PATH, temp);
  static int counter = 0;
  path_ = std::wstring(temp) + L"qvtest-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
          std::to_wstring(counter++);
  ::CreateDirectoryW(path_.c_str(), nullptr);
}

TempFolder::~TempFolder() {
  // SHFileOperationW wants a list ended by two nulls: the appended L'\0' plus c_str()'s own
  // terminator.
  std::wstring from = path_ + L'\0';
  SHFILEOPSTRUCTW op{};
  op.wFunc = FO_DELETE;
  op.pFrom = from.c_str();
  // FO_DELETE removes the folder with everything in it; FOF_NO_UI stops any dialog or question.
  op.fFlags = FOF_NO_UI;
  ::SHFileOperationW(&op);
}

// Sorted names of plain files directly in the folder; subfolders, . and .. are skipped, and a
// folder that can't be searched gives an empty list.
std::vector<std::wstring> TempFolder::files() const {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW fd;
  const quorvel::UniqueFind search(::FindFirstFileW((path_ + L"\\*").c_str(), &fd));
  if (!search) return names;
  do {
    if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(fd.cFileName);
  } while (::FindNextFileW(search.get(), &fd));
  std::sort(names.begin(), names.end());
  return names;
}

void clearSettings() {
  ::RegDeleteTreeW(HKEY_CURRENT_USER, kSettingsKey);
}

// Wipes the key, then writes a known start: language, mouse 0, sound, and a path only when given,
// so no earlier test's values leak in.
void startFromSettings(const wchar_t* language, DWORD sound, const std::wstring& folder) {
  clearSettings();
  setSetting(L"language", std::wstring(language));
  setSetting(L"mouse", 0);
  setSetting(L"sound", sound);
  if (!folder.empty()) setSetting(L"path", folder);
}

// Each write opens the key anew, recreating it after clearSettings, and closes it at the end of
// the statement.
void setSetting(const wchar_t* name, DWORD value) {
  ::RegSetValueExW(openSettings().get(), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                   sizeof(value));
}

// Size counts the terminating null: "en" is (2 + 1) * 2 = 6 bytes.
void setSetting(const wchar_t* name, const std::wstring& value) {
  ::RegSetValueExW(openSettings().get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

// As the string setter, but typed REG_EXPAND_SZ so readers may expand %VAR% references.
void setExpandableSetting(const wchar_t* name, const std::wstring& value) {
  ::RegSetValueExW(openSettings().get(), name, 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

bool readSetting(const wchar_t* name, DWORD& value) {
  DWORD type = 0, size = sizeof(value);
  // True only when the value exists as a REG_DWORD; RRF_RT_REG_DWORD rejects other types.
  return ::RegGetValueW(HKEY_CURRENT_USER, kSettingsKey, name, RRF_RT_REG_DWORD, &type, &value, &size) ==
         ERROR_SUCCESS;
}

bool readSetting(const wchar_t* name, std::wstring& value) {
  DWORD size = 0;
  // First call asks only the size in bytes; the second fills a buffer of that size, and
  // RRF_RT_REG_SZ has the result null-terminated.
  if (::RegGetValueW(HKEY_CURRENT_USER, kSettingsKey, name, RRF_RT_REG_SZ, nullptr, nullptr, &size) !=
      ERROR_SUCCESS)
    return false;
  // Bytes to characters: 6 bytes give 3 wchar_t, room for two characters and the null.
  value.assign(size / sizeof(wchar_t), L'\0');
  if (::RegGetValueW(HKEY_CURRENT_USER, kSettingsKey, name, RRF_RT_REG_SZ, nullptr, value.data(), &size) !=
      ERROR_SUCCESS)
    return false;
  // Cuts at the first null, dropping the terminator and any padding.
  value.resize(wcslen(value.c_str()));
  return true;
}

bool Process::running() const {
  // No handle counts as not running; otherwise a zero-time wait times out only while the process
  // is alive.
  return handle && ::WaitForSingleObject(handle.get(), 0) == WAIT_TIMEOUT;
}

// Exit code once the process ends within `deadline`, pumping messages meanwhile; -1 when there is
// no process or it is still running.
int Process::wait(std::chrono::milliseconds deadline) {
  if (!handle) return -1;
  if (!waitFor([&] { return !running(); }, deadline)) return -1;
  DWORD code = 0;
  ::GetExitCodeProcess(handle.get(), &code);
  return static_cast<int>(code);
}

Process startProcess(const std::wstring& exe, const std::wstring& args) {
  // The quoted exe opens the command line so a path with spaces stays one argument; exe is also
  // the application name, so no search path applies.
  std::wstring cmd = L"\"" + exe + L"\"" + (args.empty() ? L"" : L" " + args);
  auto si = quorvel::sizedStruct<STARTUPINFOW>();
  quorvel::ProcessInformation pi;
  Process p;
  if (::CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                       pi.receive())) {
    p.pid = pi.processId();
    // Only the process handle moves into the Process; a failed start leaves `handle` empty.
    p.handle.reset(pi.releaseProcess());
  }
  return p;
}

// Starts the program on a debugger thread and blocks up to 30 s until that thread has tried
// CreateProcessW, so process_ and pid_ are set, or known unset, on return.
DebuggedProcess::DebuggedProcess(const std::wstring& exe, const std::wstring& args)
    : commandLine_(L"\"" + exe + L"\"" + (args.empty() ? L"" : L" " + args)) {
  ::InitializeCriticalSection(&lock_);
  // Manual-reset and initially clear; run() sets it once, whether creation worked or not.
  started_.reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  // The thread that creates a debugged process is the one that must hear its events.
  thread_.reset(::CreateThread(nullptr, 0, &DebuggedProcess::run, this, 0, nullptr));
  ::WaitForSingleObject(started_.get(), 30000);
}

DebuggedProcess::~DebuggedProcess() {
  if (process_ && running()) {
    if (HWND h = mainWindow()) ::SendMessageTimeoutW(h, WM_USER, 2, 0, SMTO_NORMAL, 5000, nullptr);
    // WM_USER with wParam 2 is the same quit request quit() and endAllInstances send; after 10 s
    // without an exit, the process is ended with code 99.
    if (!waitFor([&] { return !running(); }, 10s)) ::TerminateProcess(process_.get(), 99);
  }
  // The debug thread takes lock_ for every access violation, so it must finish before lock_ is
  // deleted.
  if (thread_) ::WaitForSingleObject(thread_.get(), 30000);
  ::DeleteCriticalSection(&lock_);
}

bool DebuggedProcess::running() const {
  return process_ && ::WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT;
}

// Copied under the lock since the debug thread appends concurrently; each entry is a faulting
// address as text.
std::vector<std::string> DebuggedProcess::accessViolations() const {
  ::EnterCriticalSection(&lock_);
  std::vector<std::string> copy = violations_;
  ::LeaveCriticalSection(&lock_);
  return copy;
}

DWORD WINAPI DebuggedProcess::run(void* p) {
  auto* self = static_cast<DebuggedProcess*>(p);
  auto si = quorvel::sizedStruct<STARTUPINFOW>();
  PROCESS_INFORMATION pi{};
  // CreateProcessW may write into the command line, so it gets a modifiable copy.
  std::wstring cmd = self->commandLine_;
  // DEBUG_ONLY_THIS_PROCESS: events of the program's child processes aren't reported here.
  const bool created = ::CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, DEBUG_ONLY_THIS_PROCESS,
                                        nullptr, nullptr, &si, &pi);
  if (created) {
    ::CloseHandle(pi.hThread);
    self->process_.reset(pi.hProcess);
    self->pid_ = pi.dwProcessId;
    // The process goes on with this thread gone too; it is ended by the destructor, not by us.
    ::DebugSetProcessKillOnExit(FALSE);
  }
  ::SetEvent(self->started_.get());
  // A failed start ends the thread right after waking the constructor.
  if (!created) return 0;
  for (;;) {
    DEBUG_EVENT event{};
    // Every event halts the program's thread until ContinueDebugEvent; the loop ends on the exit
    // event or when waiting fails.
    if (!::WaitForDebugEvent(&event, INFINITE)) break;
    DWORD status = DBG_CONTINUE;
    switch (event.dwDebugEventCode) {
      case EXCEPTION_DEBUG_EVENT: {
        const EXCEPTION_RECORD& record = event.u.Exception.ExceptionRecord;
        // Breakpoints are the system's own notices to a debugger; everything else is the
        // program's, and goes back to it to be handled (or not) as without a debugger.
        if (record.ExceptionCode != EXCEPTION_BREAKPOINT) status = DBG_EXCEPTION_NOT_HANDLED;
        // Only first chances count, so each fault is recorded once; an unhandled one returns as a
        // second chance and isn't counted again.
        if (record.ExceptionCode == EXCEPTION_ACCESS_VIOLATION && event.u.Exception.dwFirstChance) {
          char text[64];
          std::snprintf(text, sizeof(text), "%p", record.ExceptionAddress);
          ::EnterCriticalSection(&self->lock_);
          self->violations_.push_back(text);
          ::LeaveCriticalSection(&self->lock_);
        }
        break;
      }
      case CREATE_PROCESS_DEBUG_EVENT:
        // The debugger receives these image file handles and must close them, or the files stay
        // open.
        if (event.u.CreateProcessInfo.hFile) ::CloseHandle(event.u.CreateProcessInfo.hFile);
        break;
      case LOAD_DLL_DEBUG_EVENT:
        if (event.u.LoadDll.hFile) ::CloseHandle(event.u.LoadDll.hFile);
        break;
      default:
        break;
    }
    ::ContinueDebugEvent(event.dwProcessId, event.dwThreadId, status);
    // The exit event is continued first; no more events come for this process after it.
    if (event.dwDebugEventCode == EXIT_PROCESS_DEBUG_EVENT) break;
  }
  return 0;
}

HWND mainWindow() {
  // Matches by class only, whichever process owns the window.
  return ::FindWindowW(L"TFrmQuorvel", nullptr);
}

Quorvel::Quorvel(const std::wstring& args, bool waitVisible) {
  // Ends running instances first, and the pid check below makes sure the window found is this
  // process's.
  endAllInstances();
  process_ = startProcess(programPath(L"quorvel.exe"), args);
  // hwnd_ is refreshed every round, so after a timeout it may be null or some other process's
  // window.
  waitFor([&] {
    hwnd_ = mainWindow();
    DWORD pid = 0;
    if (hwnd_) ::GetWindowThreadProcessId(hwnd_, &pid);
    // Ready once the start-up has run: visible, or hidden in the tray on "/start", and the hotkey
    // dialog made, which is the last thing commands wait for.
    return hwnd_ && pid == process_.pid && (!waitVisible || ::IsWindowVisible(hwnd_)) &&
           windowOfClass(process_.pid, L"TFrmHotKey");
  });
  // Steps of the start-up may answer sent messages before it is over; the rest of it runs before
  // the next message is answered, so one round trip waits for all of it.
  if (hwnd_) ::SendMessageTimeoutW(hwnd_, WM_NULL, 0, 0, SMTO_NORMAL, 10000, nullptr);
  // Then until the program waits for input with nothing left to do: the window system has taken
  // in all that the start-up did to its windows by then (under Wine the raise of the window just
  // shown may reach the X server only when the program goes idle, and would put it above a window
  // that a test laid over the screen meanwhile).
  if (process_.handle) ::WaitForInputIdle(process_.handle.get(), 10000);
}

Quorvel::~Quorvel() {
  // quit ends the started process; endAllInstances then ends any other window of the class still
  // open.
  quit();
  endAllInstances();
}

void Quorvel::quit() {
  // Nothing to do if never started or already ended; otherwise 10 s after the request the process
  // is forced to exit with code 99.
  if (!process_.running()) return;
  if (HWND h = mainWindow()) ::SendMessageTimeoutW(h, WM_USER, 2, 0, SMTO_NORMAL, 5000, nullptr);
  if (process_.wait(10s) == -1) ::TerminateProcess(process_.handle.get(), 99);
}

void endAllInstances() {
  // At most five rounds, one window each: ask it to quit, wait 5 s, else terminate with code 99,
  // then wait up to 5 s for it to go.
  for (int i = 0; i < 5; ++i) {
    HWND h = mainWindow();
    if (!h) return;
    DWORD pid = 0;
    ::GetWindowThreadProcessId(h, &pid);
    // Opened before the request so the handle can still be waited on after the process exits.
    UniqueHandle p(::OpenProcess(PROCESS_ALL_ACCESS, FALSE, pid));
    ::SendMessageTimeoutW(h, WM_USER, 2, 0, SMTO_NORMAL, 3000, nullptr);
    // A null handle skips both waits, so a later round may find the same window again.
    if (p && ::WaitForSingleObject(p.get(), 5000) != WAIT_OBJECT_0) ::TerminateProcess(p.get(), 99);
    if (p) ::WaitForSingleObject(p.get(), 5000);
  }
}

// Sends text by WM_COPYDATA and returns the receiver's reply, or -1 when the send fails or exceeds
// 30 s. cbData DWORD(-1) means the whole string with its null, e.g. L"go" gives 6 bytes; any other
// count is sent as given.
LRESULT sendCopyData(HWND to, const std::wstring& text, ULONG_PTR dwData, DWORD cbData) {
  COPYDATASTRUCT cds{};
  cds.dwData = dwData;
  cds.cbData = cbData == DWORD(-1) ? static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)) : cbData;
  // WM_COPYDATA hands the receiver its own copy, so the const_cast only satisfies the struct's
  // pointer type.
  cds.lpData = const_cast<wchar_t*>(text.c_str());
  DWORD_PTR result = 0;
  if (!::SendMessageTimeoutW(to, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds), SMTO_NORMAL, 30000, &result))
    return -1;
  return static_cast<LRESULT>(result);
}

// Sends one message from a new thread, leaving the test thread free to act while the receiver is
// busy; result_ holds the reply once done() is true.
AsyncSend::AsyncSend(HWND to, UINT msg, WPARAM wp, std::wstring copyDataText)
    : to_(to), msg_(msg), wp_(wp), text_(std::move(copyDataText)) {
  thread_.reset(::CreateThread(nullptr, 0, &AsyncSend::run, this, 0, nullptr));
}

AsyncSend::~AsyncSend() {
  // Waits up to 30 s for the sending thread, which writes result_ into this object.
  if (thread_) ::WaitForSingleObject(thread_.get(), 30000);
}

bool AsyncSend::done() const {
  // True once the thread has ended, after which result_ is set.
  return ::WaitForSingleObject(thread_.get(), 0) == WAIT_OBJECT_0;
}

DWORD WINAPI AsyncSend::run(void* p) {
  auto* self = static_cast<AsyncSend*>(p);
  if (self->msg_ == WM_COPYDATA)
    self->result_ = sendCopyData(self->to_, self->text_);
  else
    self->result_ = ::SendMessageW(self->to_, self->msg_, self->wp_, 0);
  return 0;
}

namespace {
// First top-level window of pid with exactly class `cls`, and visible when asked, or null.
HWND findTopLevel(DWORD pid, const wchar_t* cls, bool visibleOnly) {
  struct Search {
    DWORD pid;
    const wchar_t* cls;
    bool visibleOnly;
    HWND found;
  } s{pid, cls, visibleOnly, nullptr};
  ::EnumWindows(
      [](HWND h, LPARAM lp) -> BOOL {
        auto* s = reinterpret_cast<Search*>(lp);
        // Class names over 63 characters are cut and so never match.
        wchar_t name[64] = {};
        ::GetClassNameW(h, name, 64);
        DWORD owner = 0;
        ::GetWindowThreadProcessId(h, &owner);
        if (owner == s->pid && wcscmp(name, s->cls) == 0 && (!s->visibleOnly || ::IsWindowVisible(h)))
          s->found = h;
        // Returning FALSE once found ends EnumWindows early.
        return s->found == nullptr;
      },
      reinterpret_cast<LPARAM>(&s));
  return s.found;
}
}  // namespace

// All descendants in enumeration order: EnumChildWindows also visits grandchildren.
std::vector<HWND> childWindows(HWND parent) {
  std::vector<HWND> found;
  ::EnumChildWindows(
      parent,
      [](HWND h, LPARAM lp) -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(lp)->push_back(h);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

std::wstring classNameOf(HWND h) {
  wchar_t name[256] = {};
  ::GetClassNameW(h, name, 256);
  return name;
}

std::vector<HWND> childrenOfClass(HWND parent, const wchar_t* cls) {
  std::vector<HWND> found;
  for (HWND h : childWindows(parent))
    if (_wcsicmp(classNameOf(h).c_str(), cls) == 0) found.push_back(h);
  return found;
}

std::vector<HWND> pickers(HWND main) {
  return childrenOfClass(main, L"ComboBox");
}

HWND windowOfClass(DWORD pid, const wchar_t* cls) {
  return findTopLevel(pid, cls, false);
}

HWND visibleWindowOfClass(DWORD pid, const wchar_t* cls) {
  return findTopLevel(pid, cls, true);
}

HWND findMessageBox(DWORD pid) {
  // #32770 is the system dialog class message boxes use; only visible boxes count.
  return findTopLevel(pid, L"#32770", true);
}

HWND childWithText(HWND parent, const std::wstring& text) {
  // First descendant whose text equals `text` exactly, or null.
  for (HWND h : childWindows(parent))
    if (windowText(h) == text) return h;
  return nullptr;
}

bool pickItem(HWND combo, int index) {
  ::SendMessageW(combo, CB_SETCURSEL, index, 0);
  DWORD_PTR ignored = 0;
  return ::SendMessageTimeoutW(::GetParent(combo), WM_COMMAND,
                               MAKEWPARAM(::GetDlgCtrlID(combo), CBN_SELCHANGE),
                               reinterpret_cast<LPARAM>(combo), SMTO_NORMAL, 5000, &ignored) != 0;
}

// Opens the tray icon's menu and moves through it with posted keys. The first entry of `path`
// gives that many Down presses; each later entry a Right, then one Down fewer than its value. {2,
// 1} gives Down, Down, Right, Enter.
bool chooseFromTrayMenu(DWORD pid, std::initializer_list<int> path) {
  HWND tray = windowOfClass(pid, L"QuorvelNotifyIcon");
  if (!tray) return false;
  // A right click as the shell reports it in the protocol the icon asks for.
  ::PostMessageW(tray, WM_APP + 1, MAKEWPARAM(200, 200), MAKELPARAM(WM_CONTEXTMENU, 1));
  // #32768 is the system menu class; keys are sent only once the menu shows.
  if (!waitFor([] {
        HWND m = ::FindWindowW(L"#32768", nullptr);
        return m && ::IsWindowVisible(m);
      }))
    return false;
  bool first = true;
  for (int position : path) {
    if (!first) ::PostMessageW(tray, WM_KEYDOWN, VK_RIGHT, 0);  // opens the submenu on its first item
    for (int i = first ? 0 : 1; i < position; ++i) ::PostMessageW(tray, WM_KEYDOWN, VK_DOWN, 0);
    first = false;
  }
  ::PostMessageW(tray, WM_KEYDOWN, VK_RETURN, 0);
  // True means the menu showed and keys were posted, not that the command ran.
  return true;
}

std::wstring windowText(HWND hwnd) {
  wchar_t text[4096] = {};
  ::SendMessageTimeoutW(hwnd, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(text), SMTO_NORMAL, 5000, nullptr);
  return text;
}

std::wstring messageBoxText(HWND box) {
  // A box without a child of this id gives an empty string.
  HWND label = ::GetDlgItem(box, 0xFFFF);
  return label ? windowText(label) : L"";
}

// Posted rather than sent, so the call returns at once while the box runs its modal loop.
void pressButton(HWND box, int id) {
  ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(::GetDlgItem(box, id)));
}

// Waits `deadline` for a box of pid, up to 2 s for its text, clicks `button`, waits up to 5 s for
// it to close; returns the text, or empty when no box came.
std::wstring takeMessageBox(DWORD pid, int button, std::chrono::milliseconds deadline) {
  HWND box = nullptr;
  if (!waitFor([&] { return (box = findMessageBox(pid)) != nullptr; }, deadline)) return L"";
  std::wstring text;
  waitFor([&] { return !(text = messageBoxText(box)).empty(); }, 2s);
  pressButton(box, button);
  waitFor([&] { return !::IsWindow(box); }, 5s);
  return text;
}

namespace {
// The icon's pixels drawn at 32 x 32 on white.
std::vector<uint32_t> iconPixels(HICON icon) {
  constexpr int kSize = 32;
  std::vector<uint32_t> pixels(kSize * kSize, 0);
  HDC screen = ::GetDC(nullptr);
  quorvel::UniqueMemDc dc(::CreateCompatibleDC(screen));
  ::ReleaseDC(nullptr, screen);
  const BITMAPINFO bi = quorvel::topDownDibInfo(kSize, kSize);
  void* bits = nullptr;
  quorvel::UniqueBitmap dib(::CreateDIBSection(dc.get(), &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
  // Pixels stay zero if the bitmap can't be made.
  if (!dib || !bits) return pixels;
  {
    quorvel::SelectObjectScope use(dc.get(), dib.get());
    const RECT all{0, 0, kSize, kSize};
    ::FillRect(dc.get(), &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    ::DrawIconEx(dc.get(), 0, 0, icon, kSize, kSize, 0, nullptr, DI_NORMAL);
    ::GdiFlush();
    // GdiFlush finishes drawing before the 32 × 32 × 4 bytes are copied out.
    memcpy(pixels.data(), bits, pixels.size() * 4);
  }
  return pixels;
}

// Sum of absolute differences of the three low bytes (blue, green, red) over all pixels; the top
// byte is ignored. Expects equal sizes, as iconPixels gives.
long long distance(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  long long sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i)
    for (int shift = 0; shift < 24; shift += 8)
      sum += std::abs(int((a[i] >> shift) & 0xFF) - int((b[i] >> shift) & 0xFF));
  return sum;
}
}  // namespace

BoxIcon messageBoxIcon(HWND box) {
  HICON shown = nullptr;
  // First Static child with SS_ICON style supplies the icon; None when there is none.
  for (HWND child = ::GetWindow(box, GW_CHILD); child && !shown; child = ::GetWindow(child, GW_HWNDNEXT)) {
    wchar_t cls[16] = {};
    ::GetClassNameW(child, cls, 16);
    if (_wcsicmp(cls, L"Static") != 0 || (::GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) != SS_ICON)
      continue;
    DWORD_PTR icon = 0;
    ::SendMessageTimeoutW(child, STM_GETICON, 0, 0, SMTO_NORMAL, 5000, &icon);
    shown = reinterpret_cast<HICON>(icon);
  }
  if (!shown) return BoxIcon::None;
  // The same shared icon, or else the one whose picture comes closest (a box may load its own
  // size of it).
  const std::pair<BoxIcon, const wchar_t*> kinds[] = {{BoxIcon::Error, IDI_ERROR},
                                                      {BoxIcon::Warning, IDI_WARNING},
                                                      {BoxIcon::Information, IDI_INFORMATION},
                                                      {BoxIcon::Question, IDI_QUESTION}};
  // LoadIconW returns shared handles for these system icons, so a box showing one gives an equal
  // handle.
  for (const auto& [kind, id] : kinds)
    if (::LoadIconW(nullptr, id) == shown) return kind;
  const std::vector<uint32_t> pixels = iconPixels(shown);
  BoxIcon best = BoxIcon::None;
  long long bestDistance = -1;
  for (const auto& [kind, id] : kinds) {
    const long long d = distance(pixels, iconPixels(::LoadIconW(nullptr, id)));
    // Smallest distance wins; ties keep the earlier kind, Error first.
    if (bestDistance < 0 || d < bestDistance) best = kind, bestDistance = d;
  }
  return best;
}

bool messageBoxesHonourTopmost() {
  // Computed once per process: a probe box with MB_TOPMOST runs on another thread, is found by
  // caption, and its style shows whether WS_EX_TOPMOST took; none within 10 s gives false.
  static const bool honoured = [] {
    std::thread box([] { ::MessageBoxW(nullptr, L"probe", L"qv topmost probe", MB_TOPMOST | MB_OK); });
    HWND probe = nullptr;
    waitFor([&] { return (probe = ::FindWindowW(L"#32770", L"qv topmost probe")) != nullptr; }, 10s);
    const bool topmost = probe && (::GetWindowLongW(probe, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
    // Closing the probe lets MessageBoxW return so the thread can be joined.
    if (probe) pressButton(probe, IDOK);
    box.join();
    return topmost;
  }();
  return honoured;
}

// Watches this test process's own message boxes on a thread: each is recorded, passed to whileOpen
// while shown, then closed with OK.
BoxWatcher::BoxWatcher(std::function<void(HWND)> whileOpen)
    : whileOpen_(std::move(whileOpen)), thread_([this] { watch(); }) {}

BoxWatcher::~BoxWatcher() {
  // watch() notices stop_ within its next 200 ms wait; a box in hand is finished first.
  stop_ = true;
  thread_.join();
}

std::vector<BoxWatcher::Box> BoxWatcher::boxes() const {
  const std::lock_guard lock(mutex_);
  return boxes_;
}

std::size_t BoxWatcher::count() const {
  const std::lock_guard lock(mutex_);
  return boxes_.size();
}

void BoxWatcher::watch() {
  const DWORD pid = ::GetCurrentProcessId();
  while (!stop_) {
    HWND box = nullptr;
    // Short waits keep the loop checking stop_ often.
    waitFor([&] { return stop_ || (box = findMessageBox(pid)) != nullptr; }, 200ms);
    if (!box) continue;
    Box seen;
    waitFor([&] { return !(seen.text = messageBoxText(box)).empty(); }, 2s);
    seen.caption = windowText(box);
    seen.owner = ::GetWindow(box, GW_OWNER);
    seen.topmost = (::GetWindowLongW(box, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
    seen.icon = messageBoxIcon(box);
    // Runs on the watcher thread while the box is still shown.
    if (whileOpen_) whileOpen_(box);
    pressButton(box, IDOK);
    waitFor([&] { return !::IsWindow(box); }, 5s);
    // Recorded only after the box has gone, so count() rises once a box is closed.
    const std::lock_guard lock(mutex_);
    boxes_.push_back(seen);
  }
}

// Pixel as 0xRRGGBB from BGRA bytes, alpha dropped, comparable with PatternWindow::colorAt; x and
// y must lie inside the image.
uint32_t Image::pixel(int x, int y) const {
  const uint8_t* p = &bgra[(static_cast<size_t>(y) * width + x) * 4];
  return (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
}

// Decodes the first frame of an image file through WIC into 32-bit BGRA and optionally names its
// container; false when any step fails.
bool decodeImage(const std::wstring& path, Image& out, std::wstring* containerFormat) {
  const quorvel::ComScope com;
  Microsoft::WRL::ComPtr<IWICImagingFactory> factory;
  if (FAILED(
          ::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory))))
    return false;
  Microsoft::WRL::ComPtr<IWICBitmapDecoder> decoder;
  if (FAILED(factory->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ,
                                                WICDecodeMetadataCacheOnDemand, &decoder)))
    return false;
  if (containerFormat) {
    GUID fmt{};
    decoder->GetContainerFormat(&fmt);
    *containerFormat = fmt == GUID_ContainerFormatPng    ? L"png"
                       : fmt == GUID_ContainerFormatJpeg ? L"jpeg"
                       : fmt == GUID_ContainerFormatGif  ? L"gif"
                       : fmt == GUID_ContainerFormatBmp  ? L"bmp"
                                                         : L"other";
  }
  Microsoft::WRL::ComPtr<IWICBitmapFrameDecode> frame;
  if (FAILED(decoder->GetFrame(0, &frame))) return false;
  Microsoft::WRL::ComPtr<IWICFormatConverter> converter;
  if (FAILED(factory->CreateFormatConverter(&converter)) ||
      FAILED(converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone,
                                   nullptr, 0, WICBitmapPaletteTypeCustom)))
    return false;
  UINT w = 0, h = 0;
  converter->GetSize(&w, &h);
  out.width = static_cast<int>(w);
  out.height = static_cast<int>(h);
  // Stride is w * 4 with no padding, so bgra holds exactly w × h × 4 bytes.
  out.bgra.assign(static_cast<size_t>(w) * h * 4, 0);
  return SUCCEEDED(
      converter->CopyPixels(nullptr, w * 4, static_cast<UINT>(out.bgra.size()), out.bgra.data()));
}

// Decodes an uncompressed 24- or 32-bit DIB into Image; other forms return false.
bool decodeDib(const std::vector<uint8_t>& dib, Image& out) {
  if (dib.size() < sizeof(BITMAPINFOHEADER)) return false;
  BITMAPINFOHEADER h;
  std::memcpy(&h, dib.data(), sizeof(h));
  if ((h.biBitCount != 24 && h.biBitCount != 32) || h.biCompression != BI_RGB || h.biWidth <= 0) return false;
  // Negative height marks top-down rows; positive means bottom-up.
  const int height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  const std::size_t bytesPerPixel = h.biBitCount / 8,
                    rowBytes = (h.biWidth * bytesPerPixel + 3) & ~std::size_t(3);
  // Pixels are taken to start right after the header, biSize bytes in.
  const std::size_t start = h.biSize;
  if (dib.size() < start + rowBytes * height) return false;
  out.width = h.biWidth;
  out.height = height;
  out.bgra.assign(std::size_t(out.width) * height * 4, 0);
  for (int y = 0; y < height; ++y) {
    // Bottom-up data stores the last row first, so output row y reads stored row height - 1 - y.
    const uint8_t* row = dib.data() + start + rowBytes * std::size_t(h.biHeight < 0 ? y : height - 1 - y);
    for (int x = 0; x < out.width; ++x)
      std::memcpy(&out.bgra[(std::size_t(y) * out.width + x) * 4], row + x * bytesPerPixel, 3);
  }
  return true;
}

bool decodeImageBytes(const std::vector<uint8_t>& bytes, Image& out) {
  // decodeImage takes a path, so the bytes pass through a file that the TempFolder deletes on
  // return.
  TempFolder folder;
  const std::wstring path = folder.path() + L"\\image";
  {
    quorvel::UniqueFile file(
        ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    DWORD written = 0;
    if (!file || !::WriteFile(file.get(), bytes.data(), DWORD(bytes.size()), &written, nullptr)) return false;
  }
  return decodeImage(path, out);
}

std::vector<uint8_t> readClipboard(UINT format) {
  std::vector<uint8_t> bytes;
  // OpenClipboard fails while another window holds the clipboard, so it is retried for up to 5 s;
  // failure gives no bytes.
  if (!waitFor([] { return ::OpenClipboard(nullptr) != FALSE; }, 5s)) return bytes;
  if (HANDLE h = ::GetClipboardData(format)) {
    if (const auto* p = static_cast<const uint8_t*>(::GlobalLock(h))) {
      // Copies the whole global block, which may be larger than the data put there.
      bytes.assign(p, p + ::GlobalSize(h));
      ::GlobalUnlock(h);
    }
  }
  ::CloseClipboard();
  return bytes;
}

// Copies screen rectangle r into a BGRA image; all zeros if the DIB can't be made.
Image grabScreen(const RECT& r) {
  Image img;
  img.width = r.right - r.left;
  img.height = r.bottom - r.top;
  img.bgra.assign(static_cast<size_t>(img.width) * img.height * 4, 0);
  const quorvel::WindowDc screen(nullptr);
  const quorvel::UniqueMemDc mem(::CreateCompatibleDC(screen.get()));
  const BITMAPINFO bi = quorvel::topDownDibInfo(img.width, img.height);
  void* bits = nullptr;
  // A DIB section rather than a device bitmap, so the pixels are reachable through `bits`.
  const quorvel::UniqueBitmap dib(::CreateDIBSection(screen.get(), &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!dib || !bits) return img;
  const quorvel::SelectObjectScope use(mem.get(), dib.get());
  ::BitBlt(mem.get(), 0, 0, img.width, img.height, screen.get(), r.left, r.top, SRCCOPY);
  ::GdiFlush();
  memcpy(img.bgra.data(), bits, img.bgra.size());
  return img;
}

// Virtual-screen bounds, the primary monitor, and as secondary the first other monitor enumerated
// while it is still empty.
Monitors monitors() {
  Monitors m;
  const int x = ::GetSystemMetrics(SM_XVIRTUALSCREEN), y = ::GetSystemMetrics(SM_YVIRTUALSCREEN);
  m.virtualScreen = {x, y, x + ::GetSystemMetrics(SM_CXVIRTUALSCREEN),
                     y + ::GetSystemMetrics(SM_CYVIRTUALSCREEN)};
  ::EnumDisplayMonitors(
      nullptr, nullptr,
      [](HMONITOR monitor, HDC, RECT*, LPARAM data) -> BOOL {
        auto& found = *reinterpret_cast<Monitors*>(data);
        auto mi = quorvel::sizedStruct<MONITORINFO>();
        if (!::GetMonitorInfoW(monitor, &mi)) return TRUE;
        if (mi.dwFlags & MONITORINFOF_PRIMARY)
          found.primary = mi.rcMonitor;
        else if (::IsRectEmpty(&found.secondary))
          found.secondary = mi.rcMonitor;
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&m));
  return m;
}

void registerWindowClass(const wchar_t* name, WNDPROC proc, int extraBytes) {
  HINSTANCE inst = ::GetModuleHandleW(nullptr);
  auto wc = quorvel::sizedStruct<WNDCLASSEXW>();
  // Registers once per process: a later call with the same name keeps the first procedure and
  // settings.
  if (::GetClassInfoExW(inst, name, &wc)) return;
  wc = quorvel::sizedStruct<WNDCLASSEXW>();
  wc.lpfnWndProc = proc;
  wc.hInstance = inst;
  wc.cbWndExtra = extraBytes;
  wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = name;
  ::RegisterClassExW(&wc);
}

void pressPrintScreen() {
  // Press and release of Print Screen in one batch.
  INPUT in[2] = {};
  in[0].type = in[1].type = INPUT_KEYBOARD;
  in[0].ki.wVk = in[1].ki.wVk = VK_SNAPSHOT;
  in[1].ki.dwFlags = KEYEVENTF_KEYUP;
  ::SendInput(2, in, sizeof(INPUT));
}

// Counts image pixels differing from the pattern at screen position (left, top) onward; 0 means an
// exact match.
int PatternWindow::mismatches(const Image& image, int left, int top) {
  int n = 0;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) n += image.pixel(x, y) != colorAt(left + x, top + y);
  return n;
}

uint32_t PatternWindow::colorAt(int x, int y) {
  // Colour depends only on screen position: red (7x + y), green 5y, blue x XOR y, each mod 256.
  // (10, 3) gives 73, 15, 9, so 0x490F09.
  return (static_cast<uint32_t>(x * 7 + y) & 0xFF) << 16 | (static_cast<uint32_t>(y * 5) & 0xFF) << 8 |
         (static_cast<uint32_t>(x ^ y) & 0xFF);
}

// Topmost, non-activating popup over r, painted with the pattern at its own screen coordinates so
// any grab of it can be checked.
PatternWindow::PatternWindow(const RECT& r) : rect_(r) {
  HINSTANCE inst = ::GetModuleHandleW(nullptr);
  registerWindowClass(L"QvTestPattern", &PatternWindow::wndProc);
  hwnd_ =
      ::CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, L"QvTestPattern", L"", WS_POPUP,
                        r.left, r.top, r.right - r.left, r.bottom - r.top, nullptr, nullptr, inst, nullptr);
  ::ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
  ::UpdateWindow(hwnd_);
}

PatternWindow::~PatternWindow() {
  if (hwnd_) ::DestroyWindow(hwnd_);
}

bool PatternWindow::waitShown() {
  // True once a grab of rect_ matches the pattern everywhere, i.e. painted and uncovered, within
  // the default deadline.
  return waitFor([&] {
    const Image shot = grabScreen(rect_);
    for (int y = 0; y < shot.height; ++y)
      for (int x = 0; x < shot.width; ++x)
        if (shot.pixel(x, y) != colorAt(rect_.left + x, rect_.top + y)) return false;
    return true;
  });
}

LRESULT CALLBACK PatternWindow::wndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_PAINT) {
    const quorvel::PaintDc paint(hwnd);
    HDC dc = paint.get();
    RECT r;
    ::GetWindowRect(hwnd, &r);
    const int w = r.right - r.left, h = r.bottom - r.top;
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) pixels[static_cast<size_t>(y) * w + x] = colorAt(r.left + x, r.top + y);
    const BITMAPINFO bi = quorvel::topDownDibInfo(w, h);
    ::SetDIBitsToDevice(dc, 0, 0, w, h, 0, 0, 0, h, pixels.data(), &bi, DIB_RGB_COLORS);
    return 0;
  }
  // Clicks don't activate it, so it can cover the program without taking focus.
  if (msg == WM_MOUSEACTIVATE) return MA_NOACTIVATE;
  return ::DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace qvtest
