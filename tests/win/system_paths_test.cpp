// Paths and libraries as Windows resolves them: long file names that only the long path form
// reaches, the manifest that lets the system take long paths, and system libraries taken from the
// system folder alone.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

#include "app/file_naming.h"
#include "app/file_probe_win.h"
#include "harness_win.h"
#include "support/crash_report_win.h"
#include "support/handles_win.h"
#include "support/long_path.h"
#include "support/unique_handle_win.h"
#include "support/wide_strings_win.h"

namespace qvtest {
namespace {

using quorvel::fromWide;
using quorvel::toWide;

bool ordinaryFormTooLong(LPCWSTR path) {
  return std::wcslen(path) > quorvel::kMaxOrdinaryPath && std::wcsncmp(path, L"\\\\?\\", 4) != 0;
}

// The file system calls as Windows answers them without long paths enabled: a path over 259
// characters in the ordinary form is refused. Wine takes it, so it would not show the difference.
DWORD WINAPI attributesAsWindows(LPCWSTR path) {
  if (ordinaryFormTooLong(path)) {
    ::SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return INVALID_FILE_ATTRIBUTES;
  }
  return ::GetFileAttributesW(path);
}
HANDLE WINAPI findAsWindows(LPCWSTR pattern, FINDEX_INFO_LEVELS level, LPVOID data, FINDEX_SEARCH_OPS ops,
                            LPVOID filter, DWORD flags) {
  if (ordinaryFormTooLong(pattern)) {
    ::SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return INVALID_HANDLE_VALUE;
  }
  return ::FindFirstFileExW(pattern, level, data, ops, filter, flags);
}

// A folder whose files' paths are longer than the ordinary form takes (made, and removed again,
// through the long form).
class DeepFolder {
 public:
  DeepFolder(const std::wstring& base, std::size_t length) : path_(base) {
    made_.push_back(path_);
    ::CreateDirectoryW(longForm(path_).c_str(), nullptr);
    while (path_.size() < length) {
      path_ += L"\\" + std::wstring(std::min<std::size_t>(60, length - path_.size() - 1), L'd');
      made_.push_back(path_);
      ::CreateDirectoryW(longForm(path_).c_str(), nullptr);
    }
  }
  ~DeepFolder() {
    for (const std::wstring& name : files_) ::DeleteFileW(longForm(path_ + L"\\" + name).c_str());
    for (auto at = made_.rbegin(); at != made_.rend(); ++at) ::RemoveDirectoryW(longForm(*at).c_str());
  }
  const std::wstring& path() const { return path_; }
  bool addFile(const std::wstring& name) {
    files_.push_back(name);
    const quorvel::UniqueFile file(::CreateFileW(longForm(path_ + L"\\" + name).c_str(), GENERIC_WRITE, 0,
                                                 nullptr, CREATE_NEW, 0, nullptr));
    return static_cast<bool>(file);
  }
  // Always the long form: a folder takes only 248 characters in the ordinary one.
  static std::wstring longForm(const std::wstring& path) { return L"\\\\?\\" + path; }

 private:
  std::wstring path_;
  std::vector<std::wstring> made_, files_;
};

TEST(FileProbe, ANameLongerThanTheOrdinaryFormStillCountsAsTaken) {
  TempFolder base;
  const quorvel::LocalTime now{2026, 12, 31, 23, 59, 59, 999};
  const std::wstring dated = toWide(quorvel::formatDateTimeName(now, u"png"));
  const std::wstring next = toWide(quorvel::formatDateTimeName(quorvel::addMilliseconds(now, 1), u"png"));
  struct Row {
    const char* name;
    quorvel::NamingScheme scheme;
    std::wstring existing, expected;
  } rows[] = {
      {"the lowest free number", quorvel::NamingScheme::Sequential2, L"Q-001.png", L"Q-002.png"},
      {"one past the highest number", quorvel::NamingScheme::Sequential1, L"Q-001.png", L"Q-002.png"},
      {"date and time", quorvel::NamingScheme::DateTime, dated, next},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // 252 characters: every capture's path passes 259.
    DeepFolder folder(base.path() + L"\\" + std::to_wstring(&row - rows), 252);
    ASSERT_EQ(folder.path().size(), 252u);
    ASSERT_TRUE(folder.addFile(row.existing));
    const std::wstring taken = folder.path() + L"\\" + row.existing;
    // As Windows answers, the ordinary form says there is no such file.
    ASSERT_EQ(attributesAsWindows(taken.c_str()), INVALID_FILE_ATTRIBUTES);
    quorvel::WinFileProbe asWindows({attributesAsWindows, findAsWindows}), system;
    for (quorvel::WinFileProbe* probe : {&asWindows, &system}) {
      EXPECT_EQ(toWide(quorvel::newFilename(row.scheme, fromWide(folder.path()), u"png", *probe, now)),
                folder.path() + L"\\" + row.expected)
          << (probe == &system ? "the system's calls" : "calls as Windows answers them");
    }
  }
}

TEST(Manifest, DeclaresTheProgramAwareOfLongPaths) {
  const quorvel::UniqueModule exe(
      ::LoadLibraryExW(programPath(L"quorvel.exe").c_str(), nullptr,
                       LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
  ASSERT_TRUE(exe);
  const HRSRC found = ::FindResourceW(exe.get(), MAKEINTRESOURCEW(1), RT_MANIFEST);
  ASSERT_TRUE(found);
  const char* bytes = static_cast<const char*>(::LockResource(::LoadResource(exe.get(), found)));
  ASSERT_TRUE(bytes);
  const std::string manifest(bytes, ::SizeofResource(exe.get(), found));
  const std::size_t settings = manifest.find("<windowsSettings>"),
                    declared = manifest.find(
                        "<longPathAware xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">true"
                        "</longPathAware>"),
                    end = manifest.find("</windowsSettings>");
  ASSERT_NE(declared, std::string::npos) << manifest;
  EXPECT_LT(settings, declared);
  EXPECT_LT(declared, end);
}

bool copied(const std::wstring& from, const std::wstring& to) {
  return ::CopyFileW(from.c_str(), to.c_str(), FALSE) != FALSE;
}
bool exists(const std::wstring& path) {
  return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Wine takes its own copy of a system library whatever file of that name the search finds first;
// Windows loads the file the search finds. Told (for the copied test program only) to prefer the
// file, Wine does as Windows does.
class PreferFilesOfLibrary {
 public:
  explicit PreferFilesOfLibrary(const wchar_t* library) : library_(library) {
    HKEY key = nullptr;
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) ==
        ERROR_SUCCESS) {
      const std::wstring order = L"native,builtin";
      ::RegSetValueExW(key, library, 0, REG_SZ, reinterpret_cast<const BYTE*>(order.c_str()),
                       DWORD((order.size() + 1) * sizeof(wchar_t)));
      ::RegCloseKey(key);
    }
  }
  ~PreferFilesOfLibrary() { ::RegDeleteKeyValueW(HKEY_CURRENT_USER, kKey, library_); }

 private:
  static constexpr const wchar_t* kKey = L"Software\\Wine\\AppDefaults\\qv_child.exe\\DllOverrides";
  const wchar_t* library_;
};

// Starts `exe` with `args` in the current folder `current`.
Process startIn(const std::wstring& current, const std::wstring& exe, const std::wstring& args) {
  wchar_t previous[MAX_PATH];
  ::GetCurrentDirectoryW(MAX_PATH, previous);
  ::SetCurrentDirectoryW(current.c_str());
  Process p = startProcess(exe, args);
  ::SetCurrentDirectoryW(previous);
  return p;
}

// A library of the system that the program loads itself (dbghelp.dll for the crash report) comes
// from the system folder: a file of that name in the program's folder or in the current one (put
// there by whoever could write there) is never loaded.
TEST(SystemLibraries, ADecoyBesideTheProgramOrInTheCurrentFolderIsNeverLoaded) {
  const std::wstring decoy = testFolder() + L"\\decoy_dll\\decoy.dll";
  ASSERT_TRUE(exists(decoy)) << quorvel::wideToUtf8(decoy);
  const PreferFilesOfLibrary asWindows(L"dbghelp");
  struct Row {
    const char* name;
    bool besideTheProgram;
  } rows[] = {{"beside the program", true}, {"in the current folder", false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempFolder program, current;
    const std::wstring child = program.path() + L"\\qv_child.exe";
    ASSERT_TRUE(copied(programPath(L"qv_child.exe"), child));
    const std::wstring planted = (row.besideTheProgram ? program.path() : current.path()) + L"\\dbghelp.dll";
    ASSERT_TRUE(copied(decoy, planted));
    const std::wstring marker = planted + L".loaded";
    if (row.besideTheProgram) {
      // The system's search order, which looks in the program's folder first, takes the decoy, and
      // the decoy makes itself known.
      Process loading = startIn(current.path(), child, L"load dbghelp.dll");
      ASSERT_EQ(loading.wait(30s), 0);
      ASSERT_TRUE(exists(marker));
      ASSERT_TRUE(::DeleteFileW(marker.c_str()));
    }
    // As the program loads it (the crash report's dbghelp.dll): the system's own, not the decoy.
    Process loading = startIn(current.path(), child, L"load-system dbghelp.dll");
    ASSERT_EQ(loading.wait(30s), 0);
    EXPECT_FALSE(exists(marker)) << "the decoy was loaded: " << quorvel::wideToUtf8(planted);
  }
}

}  // namespace
}  // namespace qvtest
