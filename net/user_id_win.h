#pragma once
// The per-user id that travels with the update check, and the language of its prompt.
#include <string>

namespace quorvel {

// A fresh id from the local clock and a generator seeded from the clock.
std::string NewUserId();

// The id kept in HKEY_CURRENT_USER\Software\Brevisco, value "BUID": written once, when missing,
// and read back. "" when the registry cannot be used.
std::string GetUserId();

// The first two letters of the Windows user locale's ISO 639 language name; "en" when it cannot
// be read. Not the interface language: the update prompt follows the locale.
std::string UpdateLanguage();

}  // namespace quorvel
