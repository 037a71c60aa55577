#pragma once
// What the Windows tests share: starting and ending the real quorvel.exe, its settings,
// its message boxes, waiting with a deadline, and reading PNG files through the platform's codec.
#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/handles_win.h"

namespace qvtest {

using namespace std::chrono_literals;

// Polls `done` until it holds or the deadline passes; answers its last value.
bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds deadline = 10s);

std::wstring testFolder();                      // folder of the test program (and of quorvel.exe)
std::wstring programPath(const wchar_t* name);  // e.g. L"quorvel.exe"
// A new empty folder under %TEMP% for one test; removed with its files by the destructor.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  const std::wstring& path() const { return path_; }
  std::vector<std::wstring> files() const;  // names, sorted

 private:
  std::wstring path_;
};

// Settings under HKCU\Software\Brevisco\Quorvel.
void clearSettings();
void setSetting(const wchar_t* name, DWORD value);
void setSetting(const wchar_t* name, const std::wstring& value);
void setExpandableSetting(const wchar_t* name, const std::wstring& value);  // REG_EXPAND_SZ
bool readSetting(const wchar_t* name, DWORD& value);
bool readSetting(const wchar_t* name, std::wstring& value);
// The settings a capture test starts from: cleared, then the interface language, no pointer in
// the pictures, the capture sound on or off, and the save folder when one is given.
void startFromSettings(const wchar_t* language, DWORD sound, const std::wstring& folder = {});

// A process we started; waits for it and ends it (killing it if it will not go) when destroyed.
struct Process {
  quorvel::UniqueHandle handle;
  DWORD pid = 0;
  bool running() const;
  // Waits for the end and answers the exit code, or -1 when it did not end in time.
  int wait(std::chrono::milliseconds deadline = 10s);
};
Process startProcess(const std::wstring& exe, const std::wstring& args);

// A process started under this test program as its debugger, which sees every exception the
// process raises before any handler of its own does, even one the system swallows later. Ends the
// process (killing it if it will not go) when destroyed.
class DebuggedProcess {
 public:
  DebuggedProcess(const std::wstring& exe, const std::wstring& args);
  ~DebuggedProcess();
  DWORD pid() const { return pid_; }
  bool running() const;
  // Access violations raised so far, each as "address" text; empty when there were none.
  std::vector<std::string> accessViolations() const;

 private:
  static DWORD WINAPI run(void*);
  std::wstring commandLine_;
  quorvel::UniqueHandle thread_, started_, process_;
  DWORD pid_ = 0;
  mutable CRITICAL_SECTION lock_;
  std::vector<std::string> violations_;
};

// The main window of a running instance, or null.
HWND mainWindow();

// One running quorvel.exe for a test. Starts on fresh settings unless told otherwise,
// and ends the instance (and every instance) at the end.
class Quorvel {
 public:
  explicit Quorvel(const std::wstring& args = L"", bool waitVisible = true);
  ~Quorvel();
  HWND hwnd() const { return hwnd_; }
  DWORD pid() const { return process_.pid; }
  Process& process() { return process_; }
  // Sends WM_USER 2 and waits for the process to end.
  void quit();

 private:
  Process process_;
  HWND hwnd_ = nullptr;
};
// Ends any instance still running (tests must not leak one into the next).
void endAllInstances();

// WM_COPYDATA as another program sends it. cbData defaults to the text with its NUL.
LRESULT sendCopyData(HWND to, const std::wstring& text, ULONG_PTR dwData = 1, DWORD cbData = DWORD(-1));
// The same from a worker thread, for sends that stay blocked while a box is open.
class AsyncSend {
 public:
  AsyncSend(HWND to, UINT msg, WPARAM wp, std::wstring copyDataText = L"");
  ~AsyncSend();
  bool done() const;
  LRESULT result() const { return result_; }

 private:
  static DWORD WINAPI run(void*);
  HWND to_;
  UINT msg_;
  WPARAM wp_;
  std::wstring text_;
  LRESULT result_ = 0;
  quorvel::UniqueHandle thread_;
};

// The main window's pickers in creation order: mode, destination, JPG quality, WebP quality,
// recognition language.
std::vector<HWND> pickers(HWND main);
// The child windows of `parent` and theirs, in the order the system walks them (depth first,
// siblings in creation order); those of one class (compared as the system does, ignoring case).
std::vector<HWND> childWindows(HWND parent);
std::vector<HWND> childrenOfClass(HWND parent, const wchar_t* cls);
std::wstring classNameOf(HWND h);
// The first top-level window of class `cls` that belongs to process `pid`, or null.
HWND windowOfClass(DWORD pid, const wchar_t* cls);
HWND visibleWindowOfClass(DWORD pid, const wchar_t* cls);  // the same, among the visible ones
// A child window (at any depth) whose text is `text`, or null.
HWND childWithText(HWND parent, const std::wstring& text);
// Picks a drop-down item as the user would: the selection changes and the parent hears of it.
// A pick that does not come back (a message box it opened, say) answers false.
bool pickItem(HWND combo, int index);
// Opens the instance's notification-area menu and walks it with the keyboard: each step is the
// 1-based position of an item among the selectable ones; a further step enters the submenu.
bool chooseFromTrayMenu(DWORD pid, std::initializer_list<int> path);

// Registers a window class of this test program once (later calls find it registered).
void registerWindowClass(const wchar_t* name, WNDPROC proc, int extraBytes = 0);

// The monitors as the system reports them: the primary, and the first other one (empty when
// there is none), with the virtual screen that holds them all. The tests of two monitors skip
// with kOneMonitorOnly where there is one; scripts/test runs them on a display of two.
struct Monitors {
  RECT primary{}, secondary{}, virtualScreen{};
  bool two() const { return !::IsRectEmpty(&secondary); }
};
Monitors monitors();
inline constexpr const char* kOneMonitorOnly =
    "this display has one monitor; scripts/test runs the two-monitor tests on a display of two";

// Input as the user gives it, through SendInput. Screen points are in physical pixels of the
// virtual screen; buttons are 0 left, 1 right, 2 middle, pressed and released where the last
// mouseMoveTo put the pointer.
void mouseMoveTo(int x, int y);
void mouseButton(int button, bool down);
void pressKey(WORD virtualKey);             // down and up
void pressPrintScreen();                    // the capture hotkey's default
void keyEvent(WORD virtualKey, bool down);  // one key, held or let go (Shift, Ctrl, Alt ...)
void typeText(const std::wstring& text);    // characters, as typed into the focused field

// The window with the keyboard focus on the thread of window `h` (of any process), or null.
HWND focusOf(HWND h);
// Makes `h` the foreground window and waits until the system says it is.
bool bringToForeground(HWND h);
// Presses Tab (Shift+Tab when `backwards`) `presses` times in the foreground window, each once
// the focus has settled, and answers where the focus of `window`'s thread was after each press
// (the same window again where it did not move within the deadline).
std::vector<HWND> tabWalk(HWND window, int presses, bool backwards = false);
// Whether `walk` goes round `stops` exactly once from the stop after `start`, in their order (the
// other way round when `backwards`), ending on `start` again.
bool goesRound(const std::vector<HWND>& stops, HWND start, const std::vector<HWND>& walk, bool backwards);
// A window as a failure message shows it: its handle, class and text.
std::wstring describeWindow(HWND h);
std::wstring describeWindows(const std::vector<HWND>& windows);
// A shortcut key: `modifier` (VK_SHIFT, VK_CONTROL, VK_MENU) held while `key` is pressed.
void pressWith(WORD modifier, WORD key);

// What a screen reader learns of a window through the system's accessibility interface
// (AccessibleObjectFromWindow, the client object itself): its name and role (ROLE_SYSTEM_...;
// 0 when none came).
struct AccessibleInfo {
  std::wstring name;
  long role = 0;
};
AccessibleInfo accessibleInfo(HWND h);

// A message box shown by process `pid`: its window, its text, and closing it with a button.
HWND findMessageBox(DWORD pid);
std::wstring messageBoxText(HWND box);
std::wstring windowText(HWND hwnd);
void pressButton(HWND box, int id);  // IDOK, IDYES, IDNO
// Waits for a box of `pid`, answers its text and closes it with `button`. Empty when none came.
std::wstring takeMessageBox(DWORD pid, int button = IDOK, std::chrono::milliseconds deadline = 10s);

// The icon a message box shows, told apart by what it draws.
enum class BoxIcon { None, Error, Warning, Information, Question };
BoxIcon messageBoxIcon(HWND box);
// Whether this system's message boxes carry MB_TOPMOST as a topmost window, seen on a box of our
// own. Wine's do not; there the topmost flag cannot be observed.
bool messageBoxesHonourTopmost();

// Closes every message box this process shows, from a thread of its own, and keeps what each
// one showed. `whileOpen` runs on that thread while a box is still open, before it is closed.
class BoxWatcher {
 public:
  struct Box {
    std::wstring text, caption;
    HWND owner = nullptr;
    bool topmost = false;
    BoxIcon icon = BoxIcon::None;
  };
  explicit BoxWatcher(std::function<void(HWND box)> whileOpen = {});
  ~BoxWatcher();
  BoxWatcher(const BoxWatcher&) = delete;
  BoxWatcher& operator=(const BoxWatcher&) = delete;
  std::vector<Box> boxes() const;
  std::size_t count() const;

 private:
  void watch();
  std::function<void(HWND)> whileOpen_;
  mutable std::mutex mutex_;
  std::vector<Box> boxes_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Pixels of an image file decoded by the platform's codec: 32-bit BGRA, top-down.
struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> bgra;
  uint32_t pixel(int x, int y) const;  // 0x00RRGGBB
};
bool decodeImage(const std::wstring& path, Image& out, std::wstring* containerFormat = nullptr);
// The pixels of a packed device-independent bitmap (CF_DIB) of 24 or 32 bits, either row order.
bool decodeDib(const std::vector<uint8_t>& dib, Image& out);
// An image file's bytes decoded, through a file of their own.
bool decodeImageBytes(const std::vector<uint8_t>& bytes, Image& out);
// One format of the clipboard's contents, read the way another program reads it: the clipboard
// opened on this thread (waiting up to 5 s while someone else holds it), GetClipboardData, closed.
// Empty when the format is not there.
std::vector<uint8_t> readClipboard(UINT format);
// The screen's pixels of a rectangle right now, 0x00RRGGBB per pixel.
Image grabScreen(const RECT& r);

// A topmost window that shows a known pattern, so that what lies on screen is known exactly.
class PatternWindow {
 public:
  explicit PatternWindow(const RECT& r);
  ~PatternWindow();
  HWND hwnd() const { return hwnd_; }
  // The colour the pattern has at a screen point, 0x00RRGGBB.
  static uint32_t colorAt(int x, int y);
  // The pixels of `image` that differ from the pattern, the image lying with its top-left
  // corner at the screen point (left, top).
  static int mismatches(const Image& image, int left, int top);
  // Waits until the screen shows the whole pattern.
  bool waitShown();

 private:
  static LRESULT CALLBACK wndProc(HWND, UINT, WPARAM, LPARAM);
  RECT rect_;
  HWND hwnd_ = nullptr;
};

}  // namespace qvtest
