/*
 * Wraps one key under HKEY_CURRENT_USER in typed reads and writes of DWORD and string values. The
 * constructor opens or creates the key once; when that fails key_ stays empty, and every method
 * then returns empty or false without calling the registry. Reads tell a missing value (empty
 * optional) apart from one of another type (Error from wrongType), while writes and remove report
 * failure only as false. String reads pass REG_EXPAND_SZ text through expandEnvironment.
 */
#include "support/registry_win.h"

#include <vector>

#include "support/error.h"
#include "support/wide_strings_win.h"

namespace quorvel {

namespace {
Error wrongType(const std::wstring& name) {
  return Error("Invalid data type for '" + wideToUtf8(name) + "'");
}
}  // namespace

RegistryKey::RegistryKey(const std::wstring& subkey, REGSAM access) {
  HKEY key = nullptr;
  // Any status but success leaves key_ null, which every method checks first.
  if (::RegCreateKeyExW(HKEY_CURRENT_USER, subkey.c_str(), 0, nullptr, 0, access, nullptr, &key, nullptr) ==
      ERROR_SUCCESS)
    key_.reset(key);
}

bool RegistryKey::exists(const std::wstring& name) const {
  return key_ &&
         ::RegQueryValueExW(key_.get(), name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

std::optional<DWORD> RegistryKey::readDword(const std::wstring& name) const {
  if (!key_) return std::nullopt;
  DWORD type = 0, value = 0, size = sizeof(value);
  const LSTATUS st =
      ::RegQueryValueExW(key_.get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  if (st == ERROR_FILE_NOT_FOUND) return std::nullopt;
  // ERROR_MORE_DATA means more than four bytes are stored; with the size check, any value that is
  // not exactly one DWORD counts as the wrong type.
  if ((st != ERROR_SUCCESS && st != ERROR_MORE_DATA) || type != REG_DWORD || size != sizeof(value))
    throw wrongType(name);
  return value;
}

std::optional<std::wstring> RegistryKey::readString(const std::wstring& name) const {
  if (!key_) return std::nullopt;
  DWORD type = 0, size = 0;
  LSTATUS st = ::RegQueryValueExW(key_.get(), name.c_str(), nullptr, &type, nullptr, &size);
  if (st == ERROR_FILE_NOT_FOUND) return std::nullopt;
  if (st != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) throw wrongType(name);
  // One wchar_t beyond the reported size keeps a NUL at the end even when the stored data has
  // none; e.g. 10 bytes give 6 zeroed characters.
  std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 1, L'\0');
  DWORD bytes = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
  st = ::RegQueryValueExW(key_.get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()),
                          &bytes);
  // The value can change between the two queries; a larger one now fails with ERROR_MORE_DATA, and
  // a changed type is caught here too.
  if (st != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) throw wrongType(name);
  // The stored text may or may not end in a NUL.
  std::wstring text(buffer.data(), bytes / sizeof(wchar_t));
  // Drops the stored terminator and anything after an embedded NUL.
  if (const auto nul = text.find(L'\0'); nul != std::wstring::npos) text.resize(nul);
  return type == REG_EXPAND_SZ ? expandEnvironment(text) : text;
}

bool RegistryKey::writeDword(const std::wstring& name, DWORD value) {
  return key_ && ::RegSetValueExW(key_.get(), name.c_str(), 0, REG_DWORD,
                                  reinterpret_cast<const BYTE*>(&value), sizeof(value)) == ERROR_SUCCESS;
}

bool RegistryKey::writeString(const std::wstring& name, const std::wstring& value) {
  return key_ &&
         ::RegSetValueExW(key_.get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

bool RegistryKey::remove(const std::wstring& name) {
  if (!key_) return false;
  const LSTATUS st = ::RegDeleteValueW(key_.get(), name.c_str());
  return st == ERROR_SUCCESS || st == ERROR_FILE_NOT_FOUND;
}

std::wstring expandEnvironment(const std::wstring& text) {
  const DWORD needed = ::ExpandEnvironmentStringsW(text.c_str(), nullptr, 0);
  if (needed == 0) return text;
  std::wstring out(needed, L'\0');
  const DWORD written = ::ExpandEnvironmentStringsW(text.c_str(), out.data(), needed);
  // Expansion failing, or needing more room than the first call reported, leaves the text as it
  // was.
  if (written == 0 || written > needed) return text;
  // written includes the NUL, which is cut off here.
  out.resize(written - 1);
  return out;
}

}  // namespace quorvel
