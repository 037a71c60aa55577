// A fault that nothing handles leaves a minidump where the user is told it is.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "harness_win.h"
#include "support/crash_report_win.h"
#include "support/find_handle_win.h"
#include "support/wide_strings_win.h"

namespace qvtest {
namespace {

// Lists the names of the .dmp files in the crash report folder, or none when FindFirstFileW finds
// no match. Comparing the lists taken before and after the crash picks out the new dump without
// knowing its name.
std::vector<std::wstring> dumps() {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW fd;
  quorvel::UniqueFind find(::FindFirstFileW((quorvel::crashReportFolder() + L"\\*.dmp").c_str(), &fd));
  if (!find) return names;
  do names.push_back(fd.cFileName);
  while (::FindNextFileW(find.get(), &fd));
  return names;
}

TEST(CrashReport, AnUnhandledFaultWritesAMinidumpAndSaysWhere) {
  const auto before = dumps();
  Process child = startProcess(programPath(L"qv_child.exe"), L"crash");
  // The report's message box is answered with IDOK, and its text must name the crash report
  // folder.
  const std::wstring text = takeMessageBox(child.pid, IDOK, 30s);
  ASSERT_NE(text.find(quorvel::crashReportFolder()), std::wstring::npos) << quorvel::wideToUtf8(text);
  EXPECT_NE(child.wait(10s), 0) << "the process ends after the report";
  const auto after = dumps();
  ASSERT_EQ(after.size(), before.size() + 1);
  std::wstring added;
  // Because exactly one name was added, the last name missing from `before` is the new dump.
  for (const auto& n : after)
    if (std::find(before.begin(), before.end(), n) == before.end()) added = n;
  EXPECT_NE(text.find(added), std::wstring::npos);
  // A minidump starts with its signature, "MDMP".
  HANDLE f = ::CreateFileW((quorvel::crashReportFolder() + L"\\" + added).c_str(), GENERIC_READ,
                           FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  // Zeroed, with `got` counting the bytes really read, so a failed open or a short file gives a
  // shorter string and fails the comparison.
  char sig[4] = {};
  DWORD got = 0;
  ::ReadFile(f, sig, 4, &got, nullptr);
  ::CloseHandle(f);
  EXPECT_EQ(std::string(sig, got), "MDMP");
}

}  // namespace
}  // namespace qvtest
