/*
 * Answers file naming's questions from the real file system. Each path goes through longPathForm
 * first, and the attribute and search calls go through calls_, so a test can replace them. A path
 * exists whenever its attributes can be read.
 */
#include "app/file_probe_win.h"

#include <windows.h>

#include "support/find_handle_win.h"
#include "support/handles_win.h"
#include "support/long_path.h"
#include "support/wide_strings_win.h"

namespace quorvel {

bool WinFileProbe::exists(const std::u16string& path) {
  return calls_.getFileAttributes(toWide(longPathForm(path)).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::vector<DirEntry> WinFileProbe::list(const std::u16string& folder) {
  std::vector<DirEntry> entries;
  WIN32_FIND_DATAW fd;
  const std::wstring pattern = toWide(longPathForm(joinPath(folder, u"*.*")));
  // Closed on every way out, the out-of-memory of a long listing included.
  const UniqueFind search(calls_.findFirstFileEx(pattern.c_str(), FindExInfoBasic, &fd, FindExSearchNameMatch,
                                                 nullptr, FIND_FIRST_EX_LARGE_FETCH));
  // A folder that cannot be searched yields an empty list.
  if (!search) return entries;
  do {
    entries.push_back({fromWide(fd.cFileName), fd.dwFileAttributes == FILE_ATTRIBUTE_DIRECTORY});
  } while (::FindNextFileW(search.get(), &fd));
  return entries;
}

LocalTime localTimeNow() {
  SYSTEMTIME st;
  ::GetLocalTime(&st);
  return {st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, st.wMilliseconds};
}

}  // namespace quorvel
