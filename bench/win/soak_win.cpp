// qv_soak CAPTURES BURST [UNIX_PID]
// Drives the running quorvel.exe through CAPTURES captures by command message in a row, turning
// through the modes and destinations that need no person (full screen, area, active window; PNG,
// JPG, GIF, BMP, clipboard), checks that every file is complete and named in sequence and that
// every clipboard capture reached the clipboard, and prints the instance's memory and object
// counts after start and every hundred captures. Then fires BURST triggers at once from as many
// threads and counts what was delivered. Under Wine, UNIX_PID (the instance's process on the Linux
// side) adds its private resident memory and open descriptors read from /proc, since Wine counts
// neither GDI nor USER objects. scripts/soak runs it.
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "harness_win.h"
#include "support/wide_strings_win.h"

using namespace qvtest;

namespace {

struct Counts {
  unsigned long long privateKb = 0, workingSetKb = 0;
  DWORD handles = 0, gdi = 0, user = 0, windows = 0;
  long long unixPrivateKb = -1, unixFds = -1;
};

DWORD countWindows(DWORD pid) {
  struct Walk {
    DWORD pid, count = 0;
  } walk{pid};
  ::EnumWindows(
      [](HWND h, LPARAM lp) -> BOOL {
        auto* w = reinterpret_cast<Walk*>(lp);
        DWORD owner = 0;
        ::GetWindowThreadProcessId(h, &owner);
        if (owner != w->pid) return TRUE;
        ++w->count;
        ::EnumChildWindows(
            h, [](HWND, LPARAM c) -> BOOL { return ++*reinterpret_cast<DWORD*>(c), TRUE; },
            reinterpret_cast<LPARAM>(&w->count));
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&walk));
  return walk.count;
}

// Private resident memory (Private_Clean + Private_Dirty) and open descriptors of a Linux process,
// through Wine's drive Z:.
void readUnix(const std::wstring& unixPid, Counts& c) {
  if (unixPid.empty()) return;
  std::string text;
  if (FILE* f = _wfopen((L"Z:\\proc\\" + unixPid + L"\\smaps_rollup").c_str(), L"rb")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
    std::fclose(f);
  }
  std::istringstream rollup(text);
  std::string line;
  long long sum = 0;
  bool any = false;
  while (std::getline(rollup, line)) {
    std::istringstream fields(line);
    std::string key;
    long long value = 0;
    if (fields >> key >> value && (key == "Private_Clean:" || key == "Private_Dirty:"))
      sum += value, any = true;
  }
  if (any) c.unixPrivateKb = sum;
  WIN32_FIND_DATAW fd;
  const HANDLE find = ::FindFirstFileW((L"Z:\\proc\\" + unixPid + L"\\fd\\*").c_str(), &fd);
  if (find == INVALID_HANDLE_VALUE) return;
  long long n = 0;
  do {
    if (fd.cFileName[0] != L'.') ++n;
  } while (::FindNextFileW(find, &fd));
  ::FindClose(find);
  c.unixFds = n;
}

Counts measure(HANDLE process, DWORD pid, const std::wstring& unixPid) {
  Counts c;
  PROCESS_MEMORY_COUNTERS_EX pm{};
  pm.cb = sizeof(pm);
  if (::GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&pm), sizeof(pm))) {
    c.privateKb = pm.PrivateUsage / 1024;
    c.workingSetKb = pm.WorkingSetSize / 1024;
  }
  ::GetProcessHandleCount(process, &c.handles);
  c.gdi = ::GetGuiResources(process, GR_GDIOBJECTS);
  c.user = ::GetGuiResources(process, GR_USEROBJECTS);
  c.windows = countWindows(pid);
  readUnix(unixPid, c);
  return c;
}

std::string orNa(long long v, bool known) {
  return known ? std::to_string(v) : std::string("n/a");
}

void printCounts(const char* label, const Counts& c) {
  std::printf("| %s | %s | %llu | %s | %s | %s | %lu | %s | %s |\n", label,
              orNa(static_cast<long long>(c.privateKb), c.privateKb != 0).c_str(), c.workingSetKb,
              orNa(c.handles, c.handles != 0).c_str(), orNa(c.gdi, c.gdi != 0).c_str(),
              orNa(c.user, c.user != 0).c_str(), c.windows,
              orNa(c.unixPrivateKb, c.unixPrivateKb >= 0).c_str(), orNa(c.unixFds, c.unixFds >= 0).c_str());
  std::fflush(stdout);
}

std::wstring sequentialName(int n, const wchar_t* ext) {
  wchar_t name[64];
  std::swprintf(name, 64, L"Q-%03d.%ls", n, ext);
  return name;
}

int fail(const std::string& what) {
  std::fprintf(stderr, "qv_soak: %s\n", what.c_str());
  return 1;
}

std::string narrow(const std::wstring& s) {
  return std::string(s.begin(), s.end());
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const int captures = argc > 1 ? std::max(1, _wtoi(argv[1])) : 1000;
  const int burst = argc > 2 ? std::max(0, _wtoi(argv[2])) : 50;
  const std::wstring unixPid = argc > 3 ? argv[3] : L"";
  wchar_t folderBuffer[MAX_PATH] = {};
  if (!::GetEnvironmentVariableW(L"QV_SOAK_FOLDER", folderBuffer, MAX_PATH))
    return fail("QV_SOAK_FOLDER names the instance's save folder");
  const std::wstring folder = folderBuffer;

  const HWND main = mainWindow();
  if (!main) return fail("no instance runs");
  DWORD pid = 0;
  ::GetWindowThreadProcessId(main, &pid);
  const quorvel::UniqueHandle process(
      ::OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ | SYNCHRONIZE, FALSE, pid));
  if (!process) return fail("cannot open the instance's process");
  const std::vector<HWND> combos = pickers(main);
  if (combos.size() < 2) return fail("the pickers are missing");

  std::printf(
      "| after | private KB | working set KB | handles | GDI | USER | windows | private resident KB (Linux) "
      "| descriptors (Linux) |\n");
  std::printf("|---|--:|--:|--:|--:|--:|--:|--:|--:|\n");
  printCounts("start", measure(process.get(), pid, unixPid));

  // Modes 0 full screen, 1 area, 3 active window; destinations 0 PNG, 1 JPG, 2 GIF, 3 BMP, 7 clipboard.
  const int modes[] = {0, 1, 3};
  const struct {
    int index;
    const wchar_t* ext;
  } destinations[] = {{0, L"png"}, {1, L"jpg"}, {2, L"gif"}, {3, L"bmp"}, {7, nullptr}};
  int number = 0, files = 0, clipboards = 0, mode = -1, destination = -1;
  std::wstring previous;
  for (int i = 1; i <= captures; ++i) {
    const int m = modes[(i - 1) % 3];
    const auto& d = destinations[((i - 1) / 3) % 5];
    if (m != mode && !pickItem(combos[0], mode = m)) return fail("the mode picker did not answer");
    if (d.index != destination && !pickItem(combos[1], destination = d.index))
      return fail("the destination picker did not answer");
    const DWORD clipboardBefore = ::GetClipboardSequenceNumber();
    DWORD_PTR answer = 0;
    const std::wstring command = L"{\"command\":\"capture\"}";
    COPYDATASTRUCT cds{1, static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)),
                       const_cast<wchar_t*>(command.c_str())};
    if (!::SendMessageTimeoutW(main, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds), SMTO_NORMAL, 30000,
                               &answer)) {
      const HWND box = findMessageBox(pid);
      return fail("capture " + std::to_string(i) + " (mode " + std::to_string(m) + ", destination " +
                  std::to_string(d.index) + ") did not end within 30 s" +
                  (box ? ": its box says " + quorvel::wideToUtf8(messageBoxText(box)) : std::string()));
    }
    if (answer != 1) return fail("capture " + std::to_string(i) + " was refused");
    if (d.ext) {
      const std::wstring name = sequentialName(++number, d.ext);
      Image image;
      if (!decodeImage(folder + L"\\" + name, image) || image.width <= 0 || image.height <= 0)
        return fail("capture " + std::to_string(i) + ": " + narrow(name) + " is missing or incomplete");
      // Only the newest file stays: it carries the sequence on, and a thousand screens would fill the disk.
      if (!previous.empty()) ::DeleteFileW((folder + L"\\" + previous).c_str());
      previous = name;
      ++files;
    } else {
      if (::GetClipboardSequenceNumber() == clipboardBefore || !::IsClipboardFormatAvailable(CF_BITMAP))
        return fail("capture " + std::to_string(i) + " did not reach the clipboard");
      ++clipboards;
    }
    if (i % 100 == 0) printCounts(std::to_string(i).c_str(), measure(process.get(), pid, unixPid));
  }
  // Nothing but the newest file may be left: no temporary or stray file from any capture.
  std::vector<std::wstring> left;
  {
    WIN32_FIND_DATAW fd;
    const HANDLE find = ::FindFirstFileW((folder + L"\\*").c_str(), &fd);
    if (find != INVALID_HANDLE_VALUE) {
      do {
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) left.push_back(fd.cFileName);
      } while (::FindNextFileW(find, &fd));
      ::FindClose(find);
    }
  }
  if (left != std::vector<std::wstring>{previous}) return fail("files other than the newest are left");
  std::printf("\nsoak: %d captures, %d files complete and in sequence (Q-001 to %s), %d to the clipboard\n",
              captures, files, narrow(previous).c_str(), clipboards);

  if (burst > 0) {
    // PNG of the full screen, BURST senders released at once.
    pickItem(combos[0], 0);
    pickItem(combos[1], 0);
    const int first = number + 1;  // the soak's newest file stays: the numbers go on from it
    const quorvel::UniqueHandle go(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    std::vector<LRESULT> answers(static_cast<std::size_t>(burst), -1);
    std::vector<std::thread> senders;
    for (int t = 0; t < burst; ++t)
      senders.emplace_back([&, t] {
        ::WaitForSingleObject(go.get(), INFINITE);
        const std::wstring command = L"{\"command\":\"capture\"}";
        COPYDATASTRUCT cds{1, static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)),
                           const_cast<wchar_t*>(command.c_str())};
        answers[static_cast<std::size_t>(t)] =
            ::SendMessageW(main, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
      });
    const auto start = std::chrono::steady_clock::now();
    ::SetEvent(go.get());
    for (auto& s : senders) s.join();
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const int answered = static_cast<int>(std::count(answers.begin(), answers.end(), 1));
    // Delivered: complete files numbered on from the soak without a gap, nothing else in the folder.
    int delivered = 0;
    for (int n = first;; ++n) {
      Image image;
      if (!decodeImage(folder + L"\\" + sequentialName(n, L"png"), image)) break;
      ++delivered;
    }
    std::size_t entries = 0;
    WIN32_FIND_DATAW fd;
    const HANDLE find = ::FindFirstFileW((folder + L"\\*").c_str(), &fd);
    if (find != INVALID_HANDLE_VALUE) {
      do entries += !(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
      while (::FindNextFileW(find, &fd));
      ::FindClose(find);
    }
    std::printf(
        "burst: %d triggers from %d threads at once in %.0f ms: %d answered 1, %d captures delivered "
        "(complete, in sequence), %d dropped as busy, %zu other new files\n",
        burst, burst, ms, answered, delivered, burst - delivered, entries - 1 - delivered);
    if (answered != burst || entries != static_cast<std::size_t>(delivered) + 1)
      return fail("the burst left files out of sequence or a trigger unanswered");
  }
  printCounts("end", measure(process.get(), pid, unixPid));
  return 0;
}
