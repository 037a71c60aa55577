#pragma once
#include <windows.h>

#include "app/file_naming.h"

namespace quorvel {

// The system calls the probe makes. The system's own by default; a test may put in calls that
// behave as Windows does where the system it runs on is more lenient.
struct FileProbeCalls {
  DWORD(WINAPI* getFileAttributes)(LPCWSTR) = ::GetFileAttributesW;
  HANDLE(WINAPI* findFirstFileEx)
  (LPCWSTR, FINDEX_INFO_LEVELS, LPVOID, FINDEX_SEARCH_OPS, LPVOID, DWORD) = ::FindFirstFileExW;
};

// The file system as file naming sees it. Paths too long for the ordinary form are asked in the
// long form, as the file writer writes them: in the ordinary form such a file looks absent, and
// the next capture would take its name and replace it.
class WinFileProbe : public FileProbe {
 public:
  explicit WinFileProbe(FileProbeCalls calls = {}) : calls_(calls) {}
  bool exists(const std::u16string& path) override;
  std::vector<DirEntry> list(const std::u16string& folder) override;

 private:
  FileProbeCalls calls_;
};

LocalTime localTimeNow();

}  // namespace quorvel
