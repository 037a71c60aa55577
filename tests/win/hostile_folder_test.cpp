// Save folders that cannot take a capture: full, read-only, at the length limit, removed between
// two captures. Each failure is the failed-capture box with the system's own text, and no file,
// whole or partial, is left anywhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>

#include "harness_win.h"
#include "support/find_handle_win.h"
#include "support/strings.h"
#include "support/system_error_win.h"
#include "support/wide_strings_win.h"

namespace qvtest {
namespace {

const std::wstring kFailed = L"캡쳐가 실패하였습니다.\r\r";

std::string narrow(const std::wstring& s) {
  return quorvel::wideToUtf8(s);
}

// Every entry of a folder, files and folders alike, sorted.
std::vector<std::wstring> entries(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW fd;
  const quorvel::UniqueFind search(::FindFirstFileW((folder + L"\\*").c_str(), &fd));
  if (!search) return names;
  do {
    const std::wstring name = fd.cFileName;
    if (name != L"." && name != L"..") names.push_back(name);
  } while (::FindNextFileW(search.get(), &fd));
  std::sort(names.begin(), names.end());
  return names;
}

// A folder the Linux side made for the tests (scripts/test), or empty with the reason to skip.
std::wstring preparedFolder(const char* variable, std::string& why) {
  const char* value = std::getenv(variable);
  if (value && *value) return quorvel::toWide(quorvel::toUtf16(value));
  const char* skip = std::getenv("QV_HOSTILE_SKIP");
  why = skip && *skip ? skip : std::string(variable) + " is not set: scripts/test mounts it";
  return {};
}

class HostileFolders : public ::testing::Test {
 protected:
  void SetUp() override { startFromSettings(L"ko", 1); }
  void TearDown() override { endAllInstances(); }

  // Triggers a capture that must fail: answers the box's text, closed.
  std::wstring failedCapture(Quorvel& q) {
    AsyncSend send(q.hwnd(), WM_COPYDATA, 0, L"{\"command\":\"capture\"}");
    const std::wstring text = takeMessageBox(q.pid());
    EXPECT_TRUE(waitFor([&] { return send.done(); }));
    EXPECT_EQ(send.result(), 1);
    return text;
  }
  // The box says the capture failed, followed by the system's text for one of `codes`, and, as
  // that text names no file, the file's full path on a line of its own.
  static void expectSystemText(const std::wstring& text, std::initializer_list<DWORD> codes,
                               const std::wstring& file) {
    for (const DWORD code : codes)
      if (text == kFailed + quorvel::systemErrorText(code) + L"\r\n" + file) return;
    ADD_FAILURE() << "unexpected box text: " << narrow(text);
  }

  TempFolder folder;
};

TEST_F(HostileFolders, AFullFolderReportsItAndKeepsNoPartOfTheFile) {
  std::string why;
  const std::wstring full = preparedFolder("QV_FULL_FOLDER", why);
  if (full.empty()) GTEST_SKIP() << why;
  for (const auto& name : entries(full)) ::DeleteFileW((full + L"\\" + name).c_str());
  ULARGE_INTEGER freeBefore{}, freeAfter{};
  ASSERT_TRUE(::GetDiskFreeSpaceExW((full + L"\\").c_str(), &freeBefore, nullptr, nullptr));
  setSetting(L"path", full);
  setSetting(L"saveto", 3);  // BMP: the screen's 4 bytes a pixel cannot fit in 1 MiB
  Quorvel q;
  expectSystemText(failedCapture(q), {ERROR_DISK_FULL, ERROR_HANDLE_DISK_FULL}, full + L"\\Q-001.bmp");
  EXPECT_TRUE(entries(full).empty()) << "no partial file";
  ASSERT_TRUE(::GetDiskFreeSpaceExW((full + L"\\").c_str(), &freeAfter, nullptr, nullptr));
  EXPECT_EQ(freeAfter.QuadPart, freeBefore.QuadPart) << "nothing hidden holds the space";
}

TEST_F(HostileFolders, AReadOnlyFolderReportsIt) {
  std::string why;
  const std::wstring readOnly = preparedFolder("QV_READONLY_FOLDER", why);
  if (readOnly.empty()) GTEST_SKIP() << why;
  setSetting(L"path", readOnly);
  Quorvel q;
  expectSystemText(failedCapture(q), {ERROR_WRITE_PROTECT, ERROR_ACCESS_DENIED}, readOnly + L"\\Q-001.png");
  EXPECT_TRUE(entries(readOnly).empty());
}

TEST_F(HostileFolders, AFolderRemovedBetweenTwoCapturesIsReportedAndNotMadeAgain) {
  const std::wstring shots = folder.path() + L"\\shots";
  ASSERT_TRUE(::CreateDirectoryW(shots.c_str(), nullptr));
  setSetting(L"path", shots);
  Quorvel q;
  ASSERT_EQ(sendCopyData(q.hwnd(), L"{\"command\":\"capture\"}"), 1);
  ASSERT_EQ(entries(shots), std::vector<std::wstring>{L"Q-001.png"});
  ASSERT_TRUE(::DeleteFileW((shots + L"\\Q-001.png").c_str()));
  ASSERT_TRUE(::RemoveDirectoryW(shots.c_str()));
  expectSystemText(failedCapture(q), {ERROR_PATH_NOT_FOUND}, shots + L"\\Q-001.png");
  EXPECT_TRUE(entries(folder.path()).empty()) << "neither the folder nor a file appears";
  // Put back, the folder takes captures again.
  ASSERT_TRUE(::CreateDirectoryW(shots.c_str(), nullptr));
  ASSERT_EQ(sendCopyData(q.hwnd(), L"{\"command\":\"capture\"}"), 1);
  EXPECT_EQ(entries(shots), std::vector<std::wstring>{L"Q-001.png"});
}

// A folder of exactly `length` characters below `base`, made of steps of at most 100.
std::wstring deepFolder(const std::wstring& base, std::size_t length) {
  std::wstring path = base;
  while (path.size() < length) {
    const std::size_t step = std::min<std::size_t>(100, length - path.size() - 1);
    path += L"\\" + std::wstring(step, L'd');
    if (!::CreateDirectoryW(path.c_str(), nullptr)) return {};
  }
  return path;
}

TEST_F(HostileFolders, AFolderAtTheLengthLimitTakesCapturesWhoseNamesFit) {
  // The longest folder the system makes in the ordinary form (MAX_PATH less room for an 8.3 name):
  // Q-001.png fits behind it, the temporary name beside it does not.
  const std::wstring deep = deepFolder(folder.path(), MAX_PATH - 12);
  ASSERT_FALSE(deep.empty());
  ASSERT_LE(deep.size() + std::wstring(L"\\Q-001.png").size(), std::size_t(MAX_PATH - 1));
  setSetting(L"path", deep);
  Quorvel q;
  ASSERT_EQ(sendCopyData(q.hwnd(), L"{\"command\":\"capture\"}"), 1);
  ASSERT_EQ(entries(deep), std::vector<std::wstring>{L"Q-001.png"}) << "the file, and no temporary file";
  Image png;
  EXPECT_TRUE(decodeImage(deep + L"\\Q-001.png", png));
}

TEST_F(HostileFolders, AFolderPastTheLengthLimitReportsIt) {
  // Longer than any path the system takes: the failure names the system's reason.
  const std::wstring tooLong = folder.path() + L"\\" + std::wstring(40000, L'x');
  setSetting(L"path", tooLong);
  Quorvel q;
  const std::wstring text = failedCapture(q);
  EXPECT_EQ(text.rfind(kFailed, 0), 0u) << narrow(text);
  EXPECT_GT(text.size(), kFailed.size()) << "the system's own text follows";
  EXPECT_TRUE(entries(folder.path()).empty());
}

}  // namespace
}  // namespace qvtest
