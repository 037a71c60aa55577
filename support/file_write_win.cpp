#include "support/file_write_win.h"

#include <windows.h>

#include <atomic>
#include <cstring>
#include <vector>

#include "support/error.h"
#include "support/file_error.h"
#include "support/handles_win.h"
#include "support/long_path.h"
#include "support/system_error_win.h"
#include "support/wide_strings_win.h"

namespace quorvel {

namespace {
[[noreturn]] void fail(DWORD code) {
  throwSystemError(code);
}

// The folder of `path`, held open so that nobody can move or remove it while a file is written
// into it: the temporary file, renamed through its handle at the end, would otherwise stay behind
// in the moved folder. Empty when the folder cannot be opened; creating the file then reports why.
UniqueFile holdFolder(const std::wstring& path) {
  const auto slash = path.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return UniqueFile();
  const std::wstring folder = toWide(longPathForm(fromWide(path.substr(0, slash + 1))));
  return UniqueFile(::CreateFileW(folder.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

// A new temporary file beside `path`, under a name no other write uses: one left behind by an
// earlier process of the same id is passed over. Its name is longer than the file's own, so it is
// made through the long path form: a file whose name just fits is never refused for it.
UniqueFile createTemporary(const std::wstring& path) {
  static std::atomic<unsigned> counter{0};
  const std::wstring stem = path + L"." + std::to_wstring(::GetCurrentProcessId()) + L"-";
  for (int attempt = 0;; ++attempt) {
    const std::wstring temp = toWide(longPathForm(fromWide(stem + std::to_wstring(counter++) + L".tmp")));
    UniqueFile file(::CreateFileW(temp.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (file) return file;
    const DWORD err = ::GetLastError();
    if ((err != ERROR_FILE_EXISTS && err != ERROR_ALREADY_EXISTS) || attempt == 1000) fail(err);
  }
}

// Removes the temporary file through its handle, wherever it is now, then reports `code`.
[[noreturn]] void discard(UniqueFile& file, DWORD code) {
  FILE_DISPOSITION_INFO disposition{TRUE};
  ::SetFileInformationByHandle(file.get(), FileDispositionInfo, &disposition, sizeof(disposition));
  file.reset();
  fail(code ? code : ERROR_WRITE_FAULT);
}

bool renameOver(HANDLE file, const std::wstring& name) {
  const std::wstring path = toWide(longPathForm(fromWide(name)));
  const std::size_t nameBytes = path.size() * sizeof(wchar_t);
  std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + nameBytes + sizeof(wchar_t), 0);
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->ReplaceIfExists = TRUE;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(nameBytes);
  std::memcpy(info->FileName, path.c_str(), nameBytes);
  return ::SetFileInformationByHandle(file, FileRenameInfo, info, static_cast<DWORD>(buffer.size()));
}
}  // namespace

namespace {
void writeReplacing(const std::wstring& path, const void* data, std::size_t size) {
  const UniqueFile folder = holdFolder(path);
  UniqueFile file = createTemporary(path);
  const auto* p = static_cast<const char*>(data);
  std::size_t left = size;
  while (left > 0) {
    const DWORD chunk = left > (1u << 30) ? (1u << 30) : static_cast<DWORD>(left);
    DWORD written = 0;
    if (!::WriteFile(file.get(), p, chunk, &written, nullptr) || written == 0)
      discard(file, ::GetLastError());
    p += written;
    left -= written;
  }
  // Renamed through the handle it was written through: the temporary file is never looked up by
  // its name again, so a failure can always remove it.
  if (!renameOver(file.get(), path)) discard(file, ::GetLastError());
}

void append(const std::wstring& path, std::string_view bytes) {
  UniqueFile file(::CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) throwLastError("The file could not be opened for appending");
  DWORD written = 0;
  if (!::WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
      written != bytes.size())
    throwLastError("The file could not be appended to");
}
}  // namespace

// The system's texts ("Access is denied.") seldom say which file they mean: the path goes with
// them.
void writeFileReplacing(const std::wstring& path, const void* data, std::size_t size) {
  try {
    writeReplacing(path, data, size);
  } catch (const Error& e) {
    throw Error(namingFile(e.what(), wideToUtf8(path)));
  }
}

void appendToFile(const std::wstring& path, std::string_view bytes) {
  try {
    append(path, bytes);
  } catch (const Error& e) {
    throw Error(namingFile(e.what(), wideToUtf8(path)));
  }
}

}  // namespace quorvel
