/*
 * Makes and keeps the per-user id for the update check, and picks the update prompt's language.
 * NewUserId draws three random numbers and formats them with the local date and time. GetUserId
 * writes such an id to the registry only when none is stored, then returns what is stored.
 */
#include "net/user_id_win.h"

#include <windows.h>

#include <chrono>
#include <random>

#include "support/handles_win.h"
#include "support/registry_win.h"
#include "net/update_answer.h"
#include "support/wide_strings_win.h"

namespace quorvel {

std::string NewUserId() {
  std::mt19937 random(static_cast<std::mt19937::result_type>(
      std::chrono::high_resolution_clock::now().time_since_epoch().count() ^ ::GetCurrentThreadId()));
  // r1 and r3 stay below 2^31, so their first hex digit is 0 to 7; r2 stays below 65535.
  std::uniform_int_distribution<uint32_t> big(0, 2147483646u), small(0, 65534u);
  // The date and the time are read separately, as the id's parts are.
  SYSTEMTIME date{}, time{};
  ::GetLocalTime(&date);
  ::GetLocalTime(&time);
  LocalTime now{date.wYear, date.wMonth, date.wDay, time.wHour, time.wMinute, time.wSecond};
  // Declarators initialize in order, so r1, r2 and r3 are drawn in that sequence.
  const uint32_t r1 = big(random), r2 = small(random), r3 = big(random);
  return NewUserId(r1, r2, r3, now);
}

std::string GetUserId() {
  try {
    RegistryKey key(L"Software\\Brevisco", KEY_READ | KEY_WRITE);
    if (!key) return {};
    // The id returned is always the value read back from the registry, not the one just made.
    if (!key.exists(L"BUID")) key.writeString(L"BUID", utf8ToWide(NewUserId()));
    const auto id = key.readString(L"BUID");
    return id ? wideToUtf8(*id) : std::string();
  } catch (const std::exception&) {
    return {};  // a value of another type, or no memory: no id
  }
}

std::string UpdateLanguage() {
  wchar_t name[16] = {};
  // LOCALE_SISO639LANGNAME gives a two- or three-letter code. Only its first two letters are kept,
  // and a failed read gives "en".
  if (::GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SISO639LANGNAME, name, ARRAYSIZE(name)) <= 0) return "en";
  const std::string language = wideToUtf8(name).substr(0, 2);
  return language.empty() ? "en" : language;
}

}  // namespace quorvel
