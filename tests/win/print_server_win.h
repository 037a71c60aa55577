#pragma once
// The private print server that scripts/test starts (scripts/xenv, qv_start_print_server): a
// cupsd whose queues write each job to a PostScript file, which Ghostscript turns back into the
// page's pixels. Wine finds printers only through CUPS; the queues are the prefix's printers.
#include <windows.h>
#include <winspool.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "harness_win.h"
#include "support/handles_win.h"
#include "support/process_information_win.h"

namespace qvtest {

// The queues (all Letter with 1/6-inch margins): 600, 300 and 72 dpi, and one that refuses jobs.
inline constexpr const wchar_t* kQueue600 = L"quorvel-600";
inline constexpr const wchar_t* kQueue300 = L"quorvel-300";
inline constexpr const wchar_t* kQueue72 = L"quorvel-72";
inline constexpr const wchar_t* kQueueRejecting = L"quorvel-rejecting";

class PrintServer {
 public:
  PrintServer() {
    if (const char* dir = std::getenv("QV_PRINT_SERVER"); dir && *dir == '/') unixDir_ = dir;
    for (const char c : unixDir_) windowsDir_ += c == '/' ? L'\\' : wchar_t(c);
    if (!unixDir_.empty()) windowsDir_ = L"Z:" + windowsDir_;
  }
  // Why the printing tests cannot run here, or empty when they can.
  std::string missing() const {
    if (unixDir_.empty())
      return "no private print server: scripts/test starts one with CUPS, which scripts/setup installs";
    if (::GetFileAttributesW(L"Z:\\usr\\bin\\gs") == INVALID_FILE_ATTRIBUTES)
      return "Ghostscript (/usr/bin/gs) is not reachable from Wine here";
    if (!queueKnown(kQueue600)) return "the prefix does not list the print server's queues";
    return {};
  }
  static bool queueKnown(const wchar_t* queue) {
    HANDLE printer = nullptr;
    if (!::OpenPrinterW(const_cast<wchar_t*>(queue), &printer, nullptr)) return false;
    ::ClosePrinter(printer);
    return true;
  }
  // The file a queue's device writes each job to.
  std::wstring jobFile(const wchar_t* queue) const { return windowsDir_ + L"\\out\\" + queue + L".ps"; }
  std::wstring pageFile(const wchar_t* queue) const { return windowsDir_ + L"\\out\\" + queue + L".ppm"; }
  // Forgets the jobs printed so far on a queue.
  void clear(const wchar_t* queue) const {
    for (const std::wstring& f : {jobFile(queue), pageFile(queue), logFile(queue)}) ::DeleteFileW(f.c_str());
  }

  // Once the queue's job is done, Ghostscript renders its file at `dpi` into pageFile(queue)
  // (a binary PPM, written under another name and renamed when complete). Answers false, with
  // what the tools said in `log`, when no page came within the deadline.
  bool render(const wchar_t* queue, int dpi, std::string& log) const {
    const std::string q = narrow(queue), d = std::to_string(dpi);
    // Wine starts Unix programs but does not follow them as processes: the page's arrival is
    // what is waited for. The job file exists (empty) from the job's start; the job is done when
    // the queue lists none.
    const std::string script =
        "cd '" + unixDir_ + "/out' && i=0 && while [ ! -s " + q + ".ps ] || lpstat -o " + q +
        " | grep -q . ; do i=$((i+1)); [ $i -lt 600 ] || exit 1; sleep 0.05; done && gs -q " +
        "-dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -r" + d + " -o " + q + ".part " + q + ".ps && mv " + q +
        ".part " + q + ".ppm";
    const std::wstring logPath = logFile(queue);
    const std::wstring args =
        L"-c \"(" + wide(script) + L") > '" + wide(unixDir_) + L"/out/" + queue + L".log' 2>&1\"";
    std::wstring line = L"Z:\\bin\\sh " + args;
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    quorvel::ProcessInformation pi;
    const bool started = ::CreateProcessW(L"Z:\\bin\\sh", line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                          nullptr, &si, pi.receive());
    const bool done =
        started &&
        waitFor([&] { return ::GetFileAttributesW(pageFile(queue).c_str()) != INVALID_FILE_ATTRIBUTES; },
                60s);
    log = read(logPath);
    if (!started) log += "(sh could not be started)";
    return done;
  }

 private:
  std::wstring logFile(const wchar_t* queue) const { return windowsDir_ + L"\\out\\" + queue + L".log"; }
  static std::string narrow(const std::wstring& s) { return std::string(s.begin(), s.end()); }
  static std::wstring wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

 public:
  // A file's bytes; empty when it cannot be read.
  static std::string read(const std::wstring& path) {
    std::string bytes;
    quorvel::UniqueHandle h(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                          nullptr, OPEN_EXISTING, 0, nullptr));
    if (!h) return bytes;
    std::vector<char> buffer(1 << 20);
    DWORD got = 0;
    while (::ReadFile(h.get(), buffer.data(), DWORD(buffer.size()), &got, nullptr) && got)
      bytes.append(buffer.data(), got);
    return bytes;
  }

 private:
  std::string unixDir_;
  std::wstring windowsDir_;
};

// A rendered page: RGB pixels, top-down.
struct Page {
  int width = 0, height = 0;
  std::string rgb;
  uint32_t pixel(int x, int y) const {
    const auto* p = reinterpret_cast<const uint8_t*>(rgb.data()) + (std::size_t(y) * width + x) * 3;
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  }
  // Reads a binary PPM of 8-bit samples ("P6 width height 255" and the pixels).
  bool read(const std::wstring& path) {
    std::string bytes = PrintServer::read(path);
    std::size_t at = 0;
    std::vector<long> fields;
    if (bytes.compare(0, 2, "P6") != 0) return false;
    at = 2;
    while (fields.size() < 3) {
      while (at < bytes.size() &&
             (bytes[at] == ' ' || bytes[at] == '\n' || bytes[at] == '\r' || bytes[at] == '\t'))
        ++at;
      if (at < bytes.size() && bytes[at] == '#') {
        while (at < bytes.size() && bytes[at] != '\n') ++at;
        continue;
      }
      long v = 0;
      const std::size_t start = at;
      while (at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '9') v = v * 10 + (bytes[at++] - '0');
      if (at == start) return false;
      fields.push_back(v);
    }
    ++at;  // the one whitespace before the pixels
    if (fields[2] != 255 || bytes.size() < at + std::size_t(fields[0]) * fields[1] * 3) return false;
    width = int(fields[0]);
    height = int(fields[1]);
    rgb = bytes.substr(at, std::size_t(width) * height * 3);
    return true;
  }
};

// Makes a queue the default printer (the user's choice, as the printer settings write it) for the
// length of a test, or leaves the user with no default printer at all; the earlier default comes
// back at the end. Wine sets the print server's default when a process that prints starts while
// none runs; the test program is one, so the programs it starts see the choice made here.
class DefaultPrinter {
 public:
  DefaultPrinter() {
    wchar_t name[512] = {};
    DWORD size = 512;
    if (::GetDefaultPrinterW(name, &size)) previous_ = name;
  }
  ~DefaultPrinter() {
    if (!previous_.empty()) ::SetDefaultPrinterW(previous_.c_str());
  }
  DefaultPrinter(const DefaultPrinter&) = delete;
  DefaultPrinter& operator=(const DefaultPrinter&) = delete;
  bool set(const wchar_t* queue) { return ::SetDefaultPrinterW(queue) != FALSE; }
  // No default printer: the user's "device" entry removed, as on a system that has none.
  bool remove() {
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows", 0,
                        KEY_SET_VALUE, &key) != ERROR_SUCCESS)
      return false;
    const LSTATUS s = ::RegDeleteValueW(key, L"Device");
    ::RegCloseKey(key);
    wchar_t name[512] = {};
    DWORD size = 512;
    return (s == ERROR_SUCCESS || s == ERROR_FILE_NOT_FOUND) && !::GetDefaultPrinterW(name, &size);
  }

 private:
  std::wstring previous_;
};

}  // namespace qvtest
