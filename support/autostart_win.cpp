/*
 * Adds or removes a value named by the caller under the Run key, whose data is this program's
 * quoted path followed by "/start". `RefreshAutoStart` rewrites that value only when it already
 * exists.
 */
#include "support/autostart_win.h"

#include "support/module_path_win.h"
#include "support/registry_win.h"

namespace quorvel {

namespace {
constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
}  // namespace

// Disabling removes the value; the result is whatever `remove` or `writeString` reports.
bool SetAutoStart(const std::wstring& name, bool enable) {
  RegistryKey key(kRunKey);
  if (!enable) return key.remove(name);
  return key.writeString(name, L"\"" + modulePath() + L"\" /start");
}

// This keeps the stored path up to date, for example after the program has moved, without turning
// autostart on for a user who never enabled it.
bool RefreshAutoStart(const std::wstring& name) {
  const bool exists = RegistryKey(kRunKey).exists(name);
  if (exists) SetAutoStart(name, true);
  return exists;
}

}  // namespace quorvel
