/*
 * Reads and writes the table's values through a TConfig built from kConfigPath, widening each name
 * first. Every read goes through readOr, so any std::exception from TConfig yields the entry's
 * default. Index reads also replace an out-of-range value with the default and store it back.
 * Writes pass straight through.
 */
#include "support/settings_win.h"

#include <exception>

namespace quorvel {
namespace {

std::wstring nameOf(std::u16string_view name) {
  // Copies each UTF-16 unit into a 16-bit wchar_t, so the name is unchanged.
  return std::wstring(name.begin(), name.end());
}

// The one place a value of the wrong type turns into its default.
template <class T, class Read>
T readOr(Read&& read, T fallback) {
  try {
    return read();
  } catch (const std::exception&) {
    return fallback;
  }
}

}  // namespace

Settings::Settings() : config_(kConfigPath) {}

int Settings::read(const settings::Integer& value) const {
  return read(value, value.fallback);
}

int Settings::read(const settings::Integer& value, int fallback) const {
  // The caller's fallback serves both as TConfig's default and as the result on an exception.
  return readOr([&] { return config_.ReadInteger(nameOf(value.name), fallback); }, fallback);
}

int Settings::read(const settings::Index& value) {
  const int stored =
      readOr([&] { return config_.ReadInteger(nameOf(value.name), value.fallback); }, value.fallback);
  const int index = settings::indexOr(stored, static_cast<std::size_t>(value.count), value.fallback);
  // Writes only when the index was replaced; e.g. markup_width stored as 5 (count 3) reads as 1,
  // and 1 is stored.
  if (index != stored) write(value, index);
  return index;
}

bool Settings::read(const settings::Boolean& value) const {
  return readOr([&] { return config_.ReadBoolean(nameOf(value.name), value.fallback); }, value.fallback);
}

std::wstring Settings::read(const settings::Text& value, const std::wstring& fallback) const {
  return readOr([&] { return config_.ReadString(nameOf(value.name), fallback); }, fallback);
}

void Settings::write(const settings::Integer& value, int v) {
  config_.WriteInteger(nameOf(value.name), v);
}
void Settings::write(const settings::Index& value, int v) {
  config_.WriteInteger(nameOf(value.name), v);
}
void Settings::write(const settings::Boolean& value, bool v) {
  config_.WriteBoolean(nameOf(value.name), v);
}
void Settings::write(const settings::Text& value, const std::wstring& v) {
  config_.WriteString(nameOf(value.name), v);
}

}  // namespace quorvel
