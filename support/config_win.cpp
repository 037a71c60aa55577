/*
 * Reads and writes named values under Software\<path> through one RegistryKey. Booleans are stored
 * as DWORD 0 or 1, and every write returns the value it was given, so a caller can store and
 * assign in one expression.
 */
#include "support/config_win.h"

namespace quorvel {

TConfig::TConfig(const std::wstring& path) : FReg(L"Software\\" + path) {}

int TConfig::ReadInteger(const std::wstring& name, int def) const {
  const auto value = FReg.readDword(name);
  // An absent value gives `def`. A stored 0xFFFFFFFF reads back as -1, which matches what
  // WriteInteger(-1) stores.
  return value ? static_cast<int>(*value) : def;
}

bool TConfig::ReadBoolean(const std::wstring& name, bool def) const {
  // Any nonzero DWORD counts as true, not only 1.
  return ReadInteger(name, def ? 1 : 0) != 0;
}

std::wstring TConfig::ReadString(const std::wstring& name, const std::wstring& def) const {
  return FReg.readString(name).value_or(def);
}

// The value is returned whether or not the write succeeded.
int TConfig::WriteInteger(const std::wstring& name, int value) {
  FReg.writeDword(name, static_cast<DWORD>(value));
  return value;
}

bool TConfig::WriteBoolean(const std::wstring& name, bool value) {
  WriteInteger(name, value ? 1 : 0);
  return value;
}

std::wstring TConfig::WriteString(const std::wstring& name, const std::wstring& value) {
  FReg.writeString(name, value);
  return value;
}

}  // namespace quorvel
