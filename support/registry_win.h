#pragma once
// One typed way to the registry: a key of the current user, opened (and created) for the
// whole of its life, with DWORD and string values.
#include <windows.h>

#include <optional>
#include <string>

#include "support/handles_win.h"

namespace quorvel {

class RegistryKey {
 public:
  // Opens HKEY_CURRENT_USER\<subkey>, creating it when missing. A key that cannot be opened
  // reads nothing and writes nothing.
  explicit RegistryKey(const std::wstring& subkey, REGSAM access = KEY_ALL_ACCESS);

  explicit operator bool() const { return static_cast<bool>(key_); }
  bool exists(const std::wstring& name) const;
  // Empty when the value does not exist; throws Error when it exists with another type.
  std::optional<DWORD> readDword(const std::wstring& name) const;
  // REG_SZ as stored, REG_EXPAND_SZ with its environment variables expanded.
  std::optional<std::wstring> readString(const std::wstring& name) const;
  // False when the registry refused.
  bool writeDword(const std::wstring& name, DWORD value);
  bool writeString(const std::wstring& name, const std::wstring& value);
  // True also when there was no such value.
  bool remove(const std::wstring& name);

 private:
  UniqueHkey key_;
};

// The environment variables in `text` expanded (%USERPROFILE% ...); the text itself when the
// system cannot expand it.
std::wstring expandEnvironment(const std::wstring& text);

}  // namespace quorvel
